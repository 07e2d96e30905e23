// The title bar and the status bar. Both only read the editor state and are
// rebuilt whole on every frame.
#include "core/editor.h"
#include "platform/utf8.h"
#include "layout/cells.h"
#include "render/power.h"
#include "tables/constants.h"
#include "tables/keycodes.h"
#include "zoom/font_ctrl.h"

#include <cstdio>
#include <unistd.h>

namespace {

// Inserts a comma before every group of three digits counted from the right. For example, 1234567
// has 7 digits, so commas go before index 1 and index 4, giving "1,234,567".
Text with_thousands(long long value) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return T((value < 0 ? "-" : "") + out);
}

Text terminal_label(const Editor& e) {
    if (e._on_console) {
        // The label shows the last path component of stdin's terminal device, so "/dev/tty2"
        // becomes "console tty2". A name without a slash is kept whole, because rfind returns npos
        // and npos + 1 wraps to 0.
        const char* name = ttyname(STDIN_FILENO);
        if (!name) return U"console";
        std::string s(name);
        return T("console " + s.substr(s.rfind('/') + 1));
    }
    return T(terminal_kind(e));
}

}  // namespace

// Function keys are named by their position in FUNCTION_KEY_CODES. Any other code is shown as
// signed hex, so -5 becomes "key(-0x5)".
Text Editor::_key_name(KeyCode token) {
    if (token == 27) return U"ESC";
    if (token == KEY_CTRL_SPACE) return U"Ctrl+Space";
    char buf[32];
    for (size_t i = 0; i < FUNCTION_KEY_CODES.size(); ++i) {
        if (FUNCTION_KEY_CODES[i] == token) {
            std::snprintf(buf, sizeof buf, "F%zu", i + 1);
            return T(buf);
        }
    }
    long long v = token;
    std::snprintf(buf, sizeof buf, "key(%s0x%llx)", v < 0 ? "-" : "", v < 0 ? -v : v);
    return T(buf);
}

void Editor::_draw_titlebar() {
    Text name = U"[No Name]";
    // Path bytes need not be valid UTF-8, so the lenient decoder is used, and the title still
    // shows the name.
    if (filepath && !filepath->empty()) name = utf8_decode_replace(filepath->substr(filepath->rfind('/') + 1));
    std::string zoom = "zoom " + std::to_string(font_size) + "pt";
    if (_on_console && console_font_ctrl && console_font_ctrl->available())
        zoom = "zoom " + console_font_ctrl->current_label();

    // The unmodified marker is two spaces, so the fields after it stay in place when " *" appears.
    Text title = U" Inkwren " + T(APP_VERSION) + U" \u2502 " + name + (modified ? U" *" : U"  ") + U"\u2502 " +
                 utf8_decode_replace(zoom);
    if (_cur_fmt & FMT_BOLD) title += U" \u2502 B";
    if (_cur_fmt & FMT_ITALIC) title += U" \u2502 I";
    if (_typewriter) title += U" \u2502 TW";
    title += U" \u2502";

    stdscr->attron(color_pair(PAIR_BAR));
    // On a one-row screen this row is also the last one, and the write into
    // its last cell reports an error: the row is drawn all the same.
    stdscr->addstr(0, 0, fit_cells(title, cols()));
    stdscr->attroff(color_pair(PAIR_BAR));
}

void Editor::_draw_statusbar() {
    Text text;
    // Only one source fills the bar, in this order: action mode, then the pending message, then
    // the position summary.
    if (_action_mode) {
        text = U" CMD \u2014 press a command key, or press action key again to cancel";
    } else if (!message.empty()) {
        text = U" " + message;
    } else {
        const long long n = static_cast<long long>(lines.size());
        // The cursor line as a share of the last line index. For example, cy 4 of 9 lines gives
        // 100*4/8 = 50, and a one-line document shows 100.
        const long long pct = n > 1 ? 100LL * cy / (n - 1) : 100;
        text = U" Ln " + T(std::to_string(cy + 1)) + U"/" + T(std::to_string(n)) + U" (" + T(std::to_string(pct)) +
               U"%) \u2502 Col " + T(std::to_string(cx + 1)) + U" \u2502 " + with_thousands(_word_count()) +
               U" words \u2502 " + _key_name(_key_help) + U"=help \u2502 [" + terminal_label(*this) + U"] \u2502";
    }
    const int w = std::max(0, cols());
    const Text power = U" " + T(power_status_text()) + U" ";
    const int power_cells = text_cells(power);
    // The power field is pinned to the right edge only when it fits with at least one cell to
    // spare. Otherwise the whole row goes to the text.
    Text row = power_cells < w ? fit_cells(text, w - power_cells) + display_cells(power) : fit_cells(text, w);

    stdscr->attron(color_pair(PAIR_BAR));
    stdscr->addstr(rows() - 1, 0, row);
    stdscr->attroff(color_pair(PAIR_BAR));
}
