// The terminal emulator's font size: kitty's remote control, or the xterm font
// sequence written to the terminal (wrapped for tmux).
#include "platform/process.h"
#include "platform/sys.h"
#include "tables/constants.h"
#include "zoom/font_ctrl.h"
#include "zoom/zoom_sys.h"

#include <algorithm>
#include <csignal>
#include <tuple>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Each of the two program runs in _kitty_set_font gets this limit of its own before the next
// program is tried.
constexpr double KITTY_TIMEOUT_SECONDS = 2.0;
// _signal_resize polls every RESIZE_POLL_SECONDS for at most RESIZE_WAIT_SECONDS, about 15 polls,
// waiting for the size to change.
constexpr double RESIZE_WAIT_SECONDS = 0.3;
constexpr double RESIZE_POLL_SECONDS = 0.02;

// Reads the columns and rows of the terminal on standard output through TIOCGWINSZ. When the
// override is set, it replaces the ioctl entirely.
bool stdout_size(int& cols, int& rows) {
    if (zoom_overrides().terminal_size) return zoom_overrides().terminal_size(cols, rows);
    struct winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) return false;
    cols = ws.ws_col;
    rows = ws.ws_row;
    return true;
}

}  // namespace

// One shared instance is built on the first call. tty_request, console_font_dirs, stdout_size and
// send_resize_signal read their hooks from it, and an unset hook means the real system call.
ZoomOverrides& zoom_overrides() {
    static ZoomOverrides o;
    return o;
}

std::string osc_sequence(int code, const std::string& payload) {
    return "\x1b]" + std::to_string(code) + ";" + payload + "\x1b\\";
}

// Each ESC inside is doubled and the result is wrapped in ESC P tmux; … ESC \. osc_sequence(50,
// "font=*-14") holds two ESCs, so four appear between the wrapper's own.
std::string tmux_passthrough(const std::string& inner) {
    std::string out = "\x1bPtmux;";
    for (char c : inner) {
        out += c;
        if (c == '\x1b') out += c;
    }
    return out + "\x1b\\";
}

TerminalFontCtrl::TerminalFontCtrl() {
    in_tmux = env_get("TMUX").has_value();
    in_screen = env_get(std::string(ENV_TERM)).value_or("").starts_with("screen");
    _font_name = env_get("Inkwren_FONT").value_or("monospace");
    std::tie(_kind, _reason) = detect_terminal_kind();
}

bool TerminalFontCtrl::set_size(int size) {
    // Out-of-range sizes are pulled in first: 100 becomes FONT_SIZE_MAX and 0 becomes
    // FONT_SIZE_MIN.
    size = std::clamp(size, FONT_SIZE_MIN, FONT_SIZE_MAX);
    if (_kind == TERM_KIND_KITTY) {
        _kitty_set_font(size);
        return true;
    }
    if (_kind == TERM_KIND_XTERM) {
        _emit(osc_sequence(50, "font=*-" + std::to_string(size)));
        _signal_resize();
        return true;
    }
    return false;
}

bool TerminalFontCtrl::reset(int default_size) {
    if (_kind == TERM_KIND_KITTY) {
        _kitty_set_font(0);
        return true;
    }
    // With no default given, set_size(0) is clamped, so every kind but kitty resets to
    // FONT_SIZE_MIN.
    return set_size(default_size);
}

void TerminalFontCtrl::_kitty_set_font(int size) {
    const std::string size_text = std::to_string(size);
    ProcessOptions opts;
    opts.capture_stdout = true;
    opts.capture_stderr = true;
    opts.timeout_seconds = KITTY_TIMEOUT_SECONDS;
    // kitten is tried before kitty. The first run that succeeds ends the loop, and when neither
    // works the call ends without any report.
    for (const char* program : {"kitten", "kitty"}) {
        auto path = find_program(program);
        if (!path) continue;
        // A program that cannot start, fails or hangs just lets the next one try.
        try {
            // The "--" ends option parsing before the size argument.
            ProcessResult r = run_process({*path, "@", "set-font-size", "--", size_text}, opts);
            if (r.started && !r.timed_out && r.exit_status == 0) return;
        } catch (const std::exception&) {
        }
    }
}

void TerminalFontCtrl::_emit(const std::string& seq) {
    // Nothing is written for the none kind or inside screen. Inside tmux the sequence is sent
    // through tmux_passthrough.
    if (_kind == TERM_KIND_NONE || in_screen) return;
    tty_write(in_tmux ? tmux_passthrough(seq) : seq);
}

void TerminalFontCtrl::_signal_resize() {
    int cols0 = 0, rows0 = 0;
    const bool have_first = stdout_size(cols0, rows0);
    const double deadline = monotonic_seconds() + RESIZE_WAIT_SECONDS;
    while (monotonic_seconds() < deadline) {
        sleep_seconds(RESIZE_POLL_SECONDS);
        int cols = 0, rows = 0;
        // The wait stops as soon as the size differs from the first reading, or at once when a
        // reading fails. SIGWINCH is sent in every case.
        if (!have_first || !stdout_size(cols, rows) || cols != cols0 || rows != rows0) break;
    }
    send_resize_signal();
}

void send_resize_signal() {
    if (zoom_overrides().signal_resize) zoom_overrides().signal_resize();
    else ::kill(::getpid(), SIGWINCH);
}

std::string TerminalFontCtrl::debug_info() const {
    auto yes_no = [](bool b) { return std::string(b ? "True" : "False"); };
    std::string out = "\u2500\u2500 inkwren font-debug " + std::string(FONT_REPORT_RULE.substr(0, 29 * 3)) + "\n";
    out += "  Detected kind : " + _kind + "\n";
    out += "  Reason        : " + _reason + "\n";
    out += "  In tmux       : " + yes_no(in_tmux) + "\n";
    out += "  In screen     : " + yes_no(in_screen) + "\n";
    out += "  Font name     : " + _font_name + "  (override: Inkwren_FONT=\u2026)\n";
    out += "\n  Relevant env vars:\n";
    for (const char* name : {"TERM", "TERM_PROGRAM", "COLORTERM", "KITTY_WINDOW_ID", "FOOT_VERSION", "VTE_VERSION",
                             "WEZTERM_UNIX_SOCKET", "TMUX"}) {
        std::string padded(name);
        // Each name is padded to 24 characters, and longer names are left as they are.
        padded.resize(std::max<size_t>(padded.size(), 24), ' ');
        out += "    " + padded + " = " + env_get(name).value_or(std::string(TEXT_UNSET)) + "\n";
    }
    return out + std::string(FONT_REPORT_RULE);
}
