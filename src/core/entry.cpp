#include "core/entry.h"
#include "core/ascii.h"

#include "core/editor.h"
#include "core/key_debug.h"
#include "files/paths.h"
#include "files/rescue.h"
#include "input/warnings.h"
#include "platform/key_reader.h"
#include "platform/sys.h"
#include "platform/utf8.h"
#include "zoom/font_ctrl.h"

#include <algorithm>
#include <cctype>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <langinfo.h>

namespace {

constexpr const char* FALLBACK_LOCALES[] = {"en_US.UTF-8", "C.UTF-8", "en_GB.UTF-8"};
constexpr const char* ESCDELAY_DEFAULT = "25";

// Names the variable and value that made the user's locale fail.
std::string describe_bad_locale() {
    struct Category {
        int id;
        const char* name;
    } categories[] = {{LC_CTYPE, "LC_CTYPE"},       {LC_NUMERIC, "LC_NUMERIC"}, {LC_TIME, "LC_TIME"},
                      {LC_COLLATE, "LC_COLLATE"},   {LC_MONETARY, "LC_MONETARY"},
                      {LC_MESSAGES, "LC_MESSAGES"}};
    for (const auto& c : categories) {
        if (std::setlocale(c.id, "") != nullptr) continue;
        for (const char* var : {"LC_ALL", c.name, "LANG"}) {
            const char* v = std::getenv(var);
            if (v != nullptr && *v != '\0') {
                return std::string("unsupported locale setting: ") + var + "=" + v +
                       " is not installed; install it or choose another locale";
            }
        }
    }
    return "unsupported locale setting";
}

void print_error(const std::string& text) { std::fprintf(stderr, "inkwren: %s\n", text.c_str()); }

// Configuration warnings raised while the screen is up are held back and
// printed as the process ends. Functions given to atexit run in reverse order,
// so registering this before the editor runs puts the warnings after the
// `clear` that the exit command registers: the user can read them.
void print_held_warnings_at_exit() {
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit(flush_config_warnings);
    }
    hold_config_warnings();
}

// What the rescue has to say, printed once the terminal is the user's again.
std::vector<std::string>& rescue_report() {
    static std::vector<std::string> lines;
    return lines;
}

// Writes the document of an editor that has to end without the user to a
// rescue file, when it holds changes nobody saved, and notes for the report
// where it went or why not. First of all that is left to do: nothing the
// ending does after it (a font program that hangs, say) can cost the text. No
// ending signal can cut this short.
void rescue_editor_text(Editor& editor) {
    hold_termination_signals();
    if (!editor.modified) return;
    std::vector<std::string> refused;
    std::string path;
    std::exception_ptr failure;
    {
        DocumentContent doc;
        doc.lines = std::move(editor.lines);
        doc.fmt_lines = std::move(editor.fmt_lines);
        doc.pagebreak_lines = std::move(editor.pagebreak_lines);
        try {
            path = write_rescue_file(doc, editor.filepath, home_dir(), &refused);
        } catch (const std::exception&) {
            failure = std::current_exception();
        }
    }  // The text goes now, whatever became of it: the report needs the room.
    try {
        auto& report = rescue_report();
        const size_t told = failure && !refused.empty() ? refused.size() - 1 : refused.size();
        for (size_t i = 0; i < told; ++i) report.push_back("rescue file not written there: " + refused[i]);
        if (!failure) {
            report.push_back("unsaved changes written to " + path);
            return;
        }
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            report.push_back("unsaved changes could not be written to a rescue file: " + utf8_encode(error_text(e)));
        }
    } catch (...) {
        // Nothing left to tell it with; the ending goes on as it must.
    }
}

// Says where the rescued text went, or why it could not be written: the
// terminal is back by now, so the message can be read.
void print_rescue_report() {
    for (const std::string& line : rescue_report()) print_error(line);
    rescue_report().clear();
}

// The font size and cursor shape as they were before the editor, where the
// terminal is still there to take them. Nothing that goes wrong here may hide
// how the program ends.
void give_back_looks(Editor& editor) {
    try {
        if (tty_write("")) editor._give_back_terminal_looks();
    } catch (...) {
    }
}

int font_report() {
    std::string report = is_linux_console() ? ConsoleFontCtrl().debug_info() : TerminalFontCtrl().debug_info();
    std::fprintf(stdout, "%s\n", report.c_str());
    std::fflush(stdout);
    return 0;
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& args) {
    CommandLine cl;
    cl.font_debug = std::find(args.begin(), args.end(), "--font-debug") != args.end();
    cl.key_debug = std::find(args.begin(), args.end(), "--key-debug") != args.end();
    if (!args.empty()) cl.path = args.front();
    return cl;
}

bool select_locale(std::string& error) {
    if (std::setlocale(LC_ALL, "") == nullptr) {
        error = describe_bad_locale();
        return false;
    }
    std::string codeset = ascii_lower(nl_langinfo(CODESET));
    if (codeset.rfind("utf", 0) == 0) return true;
    for (const char* name : FALLBACK_LOCALES) {
        if (std::setlocale(LC_ALL, name) != nullptr) break;
    }
    return true;
}

void set_escdelay_default() {
    if (!env_get("ESCDELAY")) env_set("ESCDELAY", ESCDELAY_DEFAULT);
}

void run_in_screen(const ScreenFactory& make_screen, const std::function<void(Screen*)>& fn) {
    std::unique_ptr<Screen> screen = make_screen();
    // Runs on every way out of this function, exceptions of any type included.
    struct Restore {
        std::unique_ptr<Screen>& s;
        ~Restore() {
            s->keypad(false);
            s->echo();
            s->nocbreak();
            s.reset();  // ends the terminal library's screen mode
        }
    } restore{screen};
    screen->noecho();
    screen->cbreak();
    screen->keypad(true);
    screen->start_color();  // a terminal without colours is fine
    fn(screen.get());
}

void run_editor(Screen* stdscr, const std::optional<std::string>& path) {
    Editor editor(stdscr, path);
    try {
        editor.run();
    } catch (const ExitRequest&) {
    } catch (...) {
        // A signal, a lost terminal or an error: the program ends now, and
        // nothing may cut short what is left to do. The text first, then the
        // terminal is left as the exit command leaves it.
        rescue_editor_text(editor);
        give_back_looks(editor);
        throw;
    }
}

int start_program(int argc, char** argv, const ScreenFactory& make_screen) {
    std::string locale_error;
    if (!select_locale(locale_error)) {
        print_error(locale_error);
        return 1;
    }
    CommandLine cl = parse_command_line(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
    try {
        if (cl.font_debug) return font_report();
        set_escdelay_default();
        install_termination_handlers();
        if (cl.key_debug) {
            run_in_screen(make_screen, key_debug_loop);
            return 0;
        }
        try {
            print_held_warnings_at_exit();
            run_in_screen(make_screen, [&](Screen* s) { run_editor(s, cl.path); });
        } catch (const TerminationRequest& t) {
            if (t.signal != SIGINT) throw;
            // An interrupt ends the editor quietly, its text rescued.
            print_rescue_report();
        }
        return 0;
    } catch (const TerminationRequest& t) {
        if (t.signal == SIGINT) {
            print_error("interrupted");
            return 1;
        }
        // The terminal is back: now end the way the signal asked. That end
        // skips the functions registered with atexit.
        flush_config_warnings();
        print_rescue_report();
        end_by_signal(t.signal);
    } catch (const TerminalLost&) {
        print_error(TERMINAL_LOST_TEXT);
        print_rescue_report();
        return 1;
    } catch (const std::exception& e) {
        print_error(e.what());
        print_rescue_report();
        return 1;
    } catch (const ExitRequest& e) {
        return e.status;
    } catch (...) {
        print_error("unexpected error");
        print_rescue_report();
        return 1;
    }
}
