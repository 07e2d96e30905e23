// Zooming on the Linux console: stepping through the installed PSF fonts, one
// per glyph size, and loading the chosen one.
#include "core/settings_value.h"
#include "input/settings.h"
#include "platform/process.h"
#include "platform/sys.h"
#include "platform/utf8.h"
#include "tables/constants.h"
#include "zoom/font_ctrl.h"
#include "zoom/zoom_sys.h"

#include <linux/kd.h>

namespace {

// A setfont run still going after this many seconds comes back timed_out, which _setfont treats as
// failure, so _apply falls back to the kernel font request.
constexpr double SETFONT_TIMEOUT_SECONDS = 4.0;

// Joins the directories from console_font_dirs for the no-fonts message: {"/a", "/b"} gives "/a,
// /b", and no directories give an empty string.
std::string joined_dirs() {
    std::string out;
    for (const std::string& d : console_font_dirs()) out += (out.empty() ? "" : ", ") + d;
    return out;
}

// Pads on the left only: (7, 2) gives " 7", while (123, 2) stays "123" because longer text is
// never cut.
std::string right_aligned(long long n, size_t width) {
    std::string s = std::to_string(n);
    if (s.size() < width) s.insert(0, width - s.size(), ' ');
    return s;
}

}  // namespace

ConsoleFontCtrl::ConsoleFontCtrl() {
    _fonts = find_console_fonts();
    SettingsMap cfg = load_settings();
    const SettingValue* saved = cfg.find(std::string(SETTING_CONSOLE_FONT));
    // Nothing here loads a font, since only _apply changes the console. A saved value that
    // setting_truth accepts but that is not a string also leaves _idx at 0. The middle font is
    // used only when nothing is saved or setting_truth rejects the value.
    if (saved && setting_truth(*saved)) {
        // A saved name that is not installed starts from the smallest font.
        if (const std::string* name = std::get_if<std::string>(saved)) {
            for (size_t i = 0; i < _fonts.size(); ++i) {
                if (_fonts[i].name == *name) {
                    _idx = static_cast<int>(i);
                    break;
                }
            }
        }
    } else if (!_fonts.empty()) {
        // This is the middle of the size-ordered list: 5 fonts give index 2, and 4 fonts also give
        // index 2, the larger of the two middle ones.
        _idx = static_cast<int>(_fonts.size() / 2);
    }
}

std::string ConsoleFontCtrl::current_name() const { return available() ? _fonts[_idx].name : "(none)"; }

std::string ConsoleFontCtrl::current_label() const {
    if (!available()) return "?";
    return std::to_string(_fonts[_idx].width) + "x" + std::to_string(_fonts[_idx].height);
}

std::string ConsoleFontCtrl::increase() {
    if (!available()) return utf8_encode(MSG_NO_CONSOLE_FONTS) + joined_dirs();
    // _fonts is ordered smallest first, so a higher index means a larger glyph. With 3 fonts, _idx
    // 2 stops here and only reports the current size.
    if (_idx < static_cast<int>(_fonts.size()) - 1) {
        ++_idx;
        return _apply();
    }
    return "Already at largest font (" + current_label() + ")";
}

std::string ConsoleFontCtrl::decrease() {
    if (!available()) return utf8_encode(MSG_NO_CONSOLE_FONTS) + joined_dirs();
    if (_idx > 0) {
        --_idx;
        return _apply();
    }
    return "Already at smallest font (" + current_label() + ")";
}

std::string ConsoleFontCtrl::reset() {
    if (!available()) return "No PSF fonts found";
    // Moves to the same middle index the constructor uses without a saved font, and applies it
    // even when _idx is already there.
    _idx = static_cast<int>(_fonts.size() / 2);
    return _apply();
}

std::string ConsoleFontCtrl::_apply() {
    if (!available()) return "No fonts available";
    const ConsoleFontEntry e = _fonts[_idx];
    std::string failure;
    // setfont runs first. The kernel font request runs only when setfont is missing or fails,
    // because && stops at the first false operand.
    if (!_setfont(e.path) && !_ioctl(e.path))
        failure = "Failed to set font " + e.name + " (try: sudo setfont " + e.path + ")";

    // Remembered even when loading failed, so the next start tries it again.
    // A settings file read only in part is not written back (save_settings refuses).
    store_setting(std::string(SETTING_CONSOLE_FONT), e.name);
    // The signal is sent on failure too, so the main loop re-reads the terminal size either way.
    send_resize_signal();

    if (!failure.empty()) return failure;
    // The position is shown 1-based: _idx 2 of 5 fonts with an 8-wide, 16-high glyph gives "Zoom
    // 3/5: name (8x16)".
    return "Zoom " + std::to_string(_idx + 1) + "/" + std::to_string(_fonts.size()) + ": " + e.name + " (" +
           std::to_string(e.width) + "x" + std::to_string(e.height) + ")";
}

bool ConsoleFontCtrl::_setfont(const std::string& path) {
    auto program = find_program("setfont");
    if (!program) return false;
    ProcessOptions opts;
    opts.capture_stdout = true;
    opts.capture_stderr = true;
    opts.timeout_seconds = SETFONT_TIMEOUT_SECONDS;
    try {
        // A setfont that cannot start counts like a missing one.
        ProcessResult r = run_process({*program, path}, opts);
        return r.started && !r.timed_out && r.exit_status == 0;
    } catch (const std::exception&) {
        return false;
    }
}

// Loads the font without a helper program. It reads the file (inflating .gz files), parses the
// header, lays out the glyphs for the kernel and issues KD_FONT_OP_SET. Any failed step returns
// false.
bool ConsoleFontCtrl::_ioctl(const std::string& path) {
    auto data = read_font_file(path);
    if (!data || data->empty()) return false;
    auto info = psf_header_of(*data);
    if (!info) return false;
    auto img = kernel_font_image(*info, *data);
    if (!img) return false;

    // The struct is zero-initialised so unset fields are 0. op.data points into img->glyphs, which
    // lives until this function returns, past the request.
    struct console_font_op op{};
    op.op = KD_FONT_OP_SET;
    op.flags = 0;
    op.width = img->width;
    op.height = img->height;
    op.charcount = img->charcount;
    op.data = img->glyphs.data();
    return tty_request(KDFONTOP, &op) == 0;
}

std::string ConsoleFontCtrl::debug_info() const {
    std::string out = "\u2500\u2500 console font debug " + std::string(FONT_REPORT_RULE.substr(0, 26 * 3)) + "\n";
    out += "  PSF fonts (unique sizes) : " + std::to_string(_fonts.size()) + "\n";
    // The index is shown 0-based, while the size list below numbers from 1, so index 2 appears
    // there as [ 3].
    out += "  Current index : " + std::to_string(_idx) + "\n";
    out += "  Current font  : " + current_name() + "  (" + current_label() + ")\n";
    out += "  Dirs searched:\n";
    for (const std::string& d : console_font_dirs()) {
        out += std::string("    [") + (is_directory(d) ? "\u2713" : "\u2717") + "] " + d + "\n";
    }
    if (available()) {
        out += "  Available sizes:\n";
        for (size_t i = 0; i < _fonts.size(); ++i) {
            const ConsoleFontEntry& e = _fonts[i];
            out += std::string("    ") + (static_cast<int>(i) == _idx ? "\u2192" : " ") + " [" +
                   right_aligned(static_cast<long long>(i + 1), 2) + "] " + std::to_string(e.width) + "x" +
                   right_aligned(e.height, 2) + "  " + e.name + "\n";
        }
    }
    return out + std::string(FONT_REPORT_RULE);
}
