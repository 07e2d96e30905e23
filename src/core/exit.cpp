// The exit command: the unsaved-changes question, then everything the main
// loop and the constructor changed outside the program is put back.
#include "core/editor.h"
#include "core/exit_hooks.h"
#include "platform/process.h"
#include "platform/sys.h"
#include "platform/utf8.h"

#include <csignal>
#include <cstdlib>
#include <termios.h>
#include <unistd.h>

namespace {

// Runs after the screen has been given back, as the process ends.
void clear_terminal_at_exit() { run_process({"clear"}); }

void register_clear_at_exit() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    std::atexit(clear_terminal_at_exit);
}

}  // namespace

ExitHooks& exit_hooks() {
    static ExitHooks hooks{register_clear_at_exit};
    return hooks;
}

void Editor::do_exit() {
    if (modified) {
        std::optional<Text> answer = _mid_prompt(T("Unsaved changes. Save before exit? [y/n/c]"), 1, T("ync"));
        if (!answer || *answer == T("c") || *answer == T("C")) {
            _show_message(T("Exit cancelled."));
            return;
        }
        if (*answer == T("y") || *answer == T("Y")) {
            do_save();
            // The save was cancelled, refused or failed: it has said why.
            if (modified) return;
        }
    }

    if (_old_termios) tcsetattr(STDIN_FILENO, TCSANOW, &*_old_termios);
    if (_old_sigtstp) sigaction(SIGTSTP, &*_old_sigtstp, nullptr);
    if (_old_sigwinch) sigaction(SIGWINCH, &*_old_sigwinch, nullptr);
    _give_back_terminal_looks();
    exit_hooks().register_clear();
    throw ExitRequest{0};
}

void Editor::_give_back_terminal_looks() {
    _restore_startup_font();
    // Back to the terminal's (or the console's) own cursor shape.
    tty_write(_on_console ? "\x1b[?0c" : "\x1b[0 q");
}
