// The main loop: terminal preparation and the head of every pass.
#include "core/cursor_shape.h"
#include "core/editor.h"
#include "core/settings_value.h"
#include "input/settings.h"
#include "platform/key_reader.h"
#include "platform/sys.h"
#include "tables/constants.h"
#include "tables/keycodes.h"
#include "zoom/font_ctrl.h"

#include <cerrno>
#include <csignal>
#include <new>
#include <stdexcept>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

extern "C" void on_suspend_signal(int) {}

extern "C" void on_resize_signal(int) { Editor::_sigwinch_pending = 1; }

// Installs a handler and returns the disposition it replaced, none on failure.
// No SA_RESTART: a resize makes the waiting key read return, so the new size
// is drawn at once instead of at the next key.
std::optional<struct sigaction> install_handler(int signum, void (*handler)(int)) {
    struct sigaction sa{};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    struct sigaction old{};
    if (sigaction(signum, &sa, &old) != 0) return std::nullopt;
    return old;
}

}  // namespace

void Editor::run() {
    _prepare_terminal();
    for (;;) _pass();
}

void Editor::_prepare_terminal() {
    // With ISIG off, Ctrl+C, Ctrl+Z and Ctrl+\ arrive as the keys 3, 26 and 28.
    _old_termios.reset();
    struct termios saved{};
    if (tcgetattr(STDIN_FILENO, &saved) == 0) {
        _old_termios = saved;
        struct termios changed{};
        if (tcgetattr(STDIN_FILENO, &changed) == 0) {
            changed.c_lflag &= ~static_cast<tcflag_t>(ISIG);
            tcsetattr(STDIN_FILENO, TCSANOW, &changed);
        }
    }

    _old_sigtstp = install_handler(SIGTSTP, on_suspend_signal);
    _sigwinch_pending = 0;
    _old_sigwinch = install_handler(SIGWINCH, on_resize_signal);

    // The terminfo query runs a program; the first frame does not wait for it.
    _terminfo_pending = true;

    stdscr->keypad(false);
    stdscr->raw();
    stdscr->nonl();

    if (_on_console) {
        SettingsMap cfg = load_settings();
        const SettingValue* shape = cfg.find(std::string(SETTING_CURSOR_TYPE));
        const SettingValue* blink = cfg.find(std::string(SETTING_CURSOR_BLINK));
        int code = console_cursor_code(ascii_lower(shape ? setting_value_text(*shape) : std::string(CURSOR_BLOCK)),
                                       blink ? setting_truth(*blink) : true);
        // The console takes its cursor shape from this private sequence.
        tty_write("\x1b[?" + std::to_string(code) + "c");
    } else {
        tty_write("\x1b[" + std::to_string(_cursor_decscusr) + " q");
    }
}

void Editor::_apply_pending_resize() {
    if (!_sigwinch_pending) return;
    _sigwinch_pending = 0;
    stdscr->update_size();
    // Rows depend on the width; the text and its word counts do not.
    _map_dirty = true;
}

KeyCode Editor::_take_key() {
    if (_pending_main_ch != -1) {
        KeyCode key = _pending_main_ch;
        _pending_main_ch = -1;
        return key;
    }
    // A resize interrupts the read and is drawn at once; the state of the
    // pass (command mode above all) stays as it was.
    return read_key(*stdscr, [this] { _draw_editor_frame(); });
}

// The screen map notices a new width by itself.
void Editor::_draw_editor_frame() {
    _ensure_cursor_visible();
    draw();
}

void Editor::_finish_start_up() {
    // Start-up work that waits on the terminal or on another program: done
    // after the first frame, before the first key (whose bytes may need the
    // terminfo sequences). The font change ends with a resize signal, which
    // the key read turns into a frame at the new size.
    if (_startup_font_pending) {
        _startup_font_pending = false;
        if (font_ctrl) font_ctrl->set_size(font_size);
        if (console_font_ctrl && console_font_ctrl->available()) console_font_ctrl->_apply();
    }
    if (_terminfo_pending) {
        _terminfo_pending = false;
        _patch_esc_map_from_terminfo();
    }
}

void Editor::_pass() {
    _apply_pending_resize();
    _ensure_cursor_visible();
    draw();
    _finish_start_up();
    KeyCode key = _take_key();
    // Every command completes or changes nothing, so one that runs out of
    // memory fails alone and the writer keeps working.
    try {
        if (auto k = _pass_head(key)) _route_key(*k);
    } catch (const std::bad_alloc&) {
        _command_failed_for_memory();
    } catch (const std::length_error&) {
        _command_failed_for_memory();
    }
}

void Editor::_command_failed_for_memory() noexcept {
    try {
        _show_message(MSG_OUT_OF_MEMORY);
    } catch (...) {
        message.clear();
    }
}

std::optional<KeyCode> Editor::_pass_head(KeyCode key) {
    if (key == 27) {
        message.clear();
        key = _read_escape_seq();
        if (key == 27) {
            // A lone ESC (or a sequence nobody knows): the first rule that fits.
            if (_action_mode) {
                _action_mode = false;
                draw();
            } else if (_key_action == 27) {
                _action_mode = true;
                draw();
            } else if (_sel_anchor) {
                _sel_clear();
            } else if (_key_help == 27) {
                do_help();
            }
            return std::nullopt;
        }
    }
    if (key == 0) key = KEY_CTRL_SPACE;
    if (key == _key_help) {
        _action_mode = false;
        do_help();
        return std::nullopt;
    }
    if (key == _key_action) {
        _action_mode = !_action_mode;
        if (_action_mode) message.clear();
        draw();
        return std::nullopt;
    }
    if (_action_mode) {
        _action_mode = false;
        if (auto it = ACTION_MAP.find(key); it != ACTION_MAP.end()) _dispatch_action(it->second);
        draw();
        return std::nullopt;
    }
    return key;
}
