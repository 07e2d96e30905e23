/*
 * Tests the program's start-up path from argument parsing to the end of the process. start()
 * builds an argv and calls start_program with a screen factory. The factory hands out
 * LoggingScreen objects that record terminal-mode calls in the shared g_log, so a test can check
 * whether a screen was made and how the terminal was left. Cases cover locale and ESCDELAY set-up,
 * the screen wrapper on every kind of ending, the two debug modes, deferred config warnings, and
 * how unsaved text and the terminal's looks are put back when the editor ends without the user.
 */
#include "input/config_fs.h"
#include "core/cursor_shape.h"
#include "core/editor.h"
#include "core/entry.h"
#include "editor_fixture.h"
#include "input/warnings.h"
#include "support/fake_screen.h"
#include "platform/sys.h"
#include "support/temp_home.h"
#include "tables/constants.h"
#include "zoom/font_ctrl.h"

#include <clocale>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <langinfo.h>

namespace {

// Records how the screen wrapper leaves the terminal.
struct ScreenLog {
    // Holds the terminal-mode calls in the order made, ending with "end" when the screen is
    // destroyed.
    std::vector<std::string> calls;
    // Screen contents captured in the destructor, the last point at which a test can still read
    // what a discarded screen showed.
    std::string last_dump;
    // Counts the screens the factory built; 0 shows that a run ended before any screen existed.
    int made = 0;
};
// Global so that the factory lambdas and the screen destructors can all reach it; each test resets
// it before starting.
ScreenLog g_log;

class LoggingScreen : public FakeScreen {
public:
    ~LoggingScreen() override {
        // The dump is taken before the base destructor runs, while the contents still exist.
        g_log.last_dump = dump();
        g_log.calls.push_back("end");
    }
    void keypad(bool on) override {
        FakeScreen::keypad(on);
        g_log.calls.push_back(on ? "keypad" : "nokeypad");
    }
    void echo() override { g_log.calls.push_back("echo"); }
    void noecho() override { g_log.calls.push_back("noecho"); }
    void cbreak() override { g_log.calls.push_back("cbreak"); }
    void nocbreak() override { g_log.calls.push_back("nocbreak"); }
};

// A factory that hands out a logging fake screen with the given keys queued.
ScreenFactory factory(const std::string& keys) {
    // The lambda copies keys, so every screen it builds starts with the same queue.
    return [keys] {
        ++g_log.made;
        auto s = std::make_unique<LoggingScreen>();
        s->push_keys(keys);
        return s;
    };
}

// Gives the four last calls expected after any ending: keypad off, echo back on, cbreak off, then
// the screen destroyed.
const std::vector<std::string> RESTORED{"nokeypad", "echo", "nocbreak", "end"};

std::vector<std::string> tail(const std::vector<std::string>& v, size_t n) {
    // min keeps the start inside the vector: asking for 4 calls when there are only 2 returns
    // both.
    return std::vector<std::string>(v.end() - static_cast<long>(std::min(n, v.size())), v.end());
}

// Sets (or unsets) environment variables for one test, then puts them back.
class EnvGuard {
public:
    void set(const char* name, const char* value) {
        // Only the first set of a name saves its value, so the destructor returns to the value
        // from before the test, not to one set earlier in the same test.
        if (!saved_.count(name)) {
            const char* old = std::getenv(name);
            // nullopt records that the variable was absent, so the destructor unsets it instead of
            // setting it empty.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~EnvGuard() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        // The locale tests change the process locale, so it goes back to C after the variables are
        // restored.
        std::setlocale(LC_ALL, "C");
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// Back to default actions, nothing held: an ending of the program holds the
// signals, and this process goes on as a test.
void restore_signals() {
    for (int sig : TERMINATION_SIGNALS) std::signal(sig, SIG_DFL);
    std::signal(SIGXFSZ, SIG_DFL);
    sigset_t all;
    // sigfillset puts every signal in the set, so a single call unblocks them all.
    sigfillset(&all);
    ::sigprocmask(SIG_UNBLOCK, &all, nullptr);
}

int start(std::vector<std::string> args, const ScreenFactory& f) {
    // The program name goes first, as argv[0].
    args.insert(args.begin(), "inkwren");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    // argv ends in a null pointer as a C main expects; its pointers point into args, which lives
    // until start_program returns.
    argv.push_back(nullptr);
    return start_program(static_cast<int>(args.size()), argv.data(), f);
}

}  // namespace

// The first argument is always the path, even when it looks like a flag. The two debug flags are
// found anywhere in the list, but only in exactly that spelling, so --key-debug=1 is just a path.
TEST(Entry, CommandLine) {
    struct Case {
        std::vector<std::string> args;
        bool font, key;
        std::optional<std::string> path;
    } cases[] = {
        {{}, false, false, std::nullopt},
        {{"a.odt", "b.odt"}, false, false, "a.odt"},
        {{"-n"}, false, false, "-n"},
        {{"--key-debug=1"}, false, false, "--key-debug=1"},
        {{"doc.txt", "--key-debug"}, false, true, "doc.txt"},
        {{"--key-debug", "doc.txt"}, false, true, "--key-debug"},
        {{"--key-debug", "--font-debug"}, true, true, "--key-debug"},
        {{"x", "y", "--font-debug"}, true, false, "x"},
    };
    for (const auto& c : cases) {
        CommandLine cl = parse_command_line(c.args);
        EXPECT_EQ(cl.font_debug, c.font);
        EXPECT_EQ(cl.key_debug, c.key);
        EXPECT_EQ(cl.path, c.path);
    }
}

TEST(Entry, LocaleFallsBackToUtf8AndRefusesAMissingOne) {
    EnvGuard env;
    env.set("LC_ALL", nullptr);
    env.set("LC_CTYPE", nullptr);
    // With LANG=C and no overrides, selection still ends with a UTF-8 codeset.
    env.set("LANG", "C");
    std::string error;
    ASSERT_TRUE(select_locale(error));
    std::string codeset = nl_langinfo(CODESET);
    EXPECT_EQ(codeset, "UTF-8");  // C.UTF-8 is installed wherever this builds

    env.set("LANG", "xx_NOWHERE.UTF-8");
    // An unknown locale fails, and the error names both the variable and its value.
    EXPECT_FALSE(select_locale(error));
    EXPECT_NE(error.find("LANG=xx_NOWHERE.UTF-8"), std::string::npos) << error;

    env.set("LANG", "C.UTF-8");
    // LC_TIME is checked as well, even when LANG is valid.
    env.set("LC_TIME", "yy_NOWHERE");
    EXPECT_FALSE(select_locale(error));
    EXPECT_NE(error.find("LC_TIME=yy_NOWHERE"), std::string::npos) << error;
}

TEST(Entry, EscDelayOnlyWhenAbsent) {
    EnvGuard env;
    env.set("ESCDELAY", nullptr);
    // ESCDELAY becomes 25 only when it is absent; an empty value counts as set and is kept.
    set_escdelay_default();
    EXPECT_STREQ(std::getenv("ESCDELAY"), "25");
    env.set("ESCDELAY", "");
    set_escdelay_default();
    EXPECT_STREQ(std::getenv("ESCDELAY"), "");
}

TEST(Entry, ScreenWrapperRestoresTheTerminalHoweverTheFunctionEnds) {
    struct Case {
        const char* name;
        std::function<void(Screen*)> fn;
    } cases[] = {
        {"return", [](Screen*) {}},
        {"error", [](Screen*) { throw std::runtime_error("boom"); }},
        {"exit request", [](Screen*) { throw ExitRequest{}; }},
        {"signal", [](Screen*) { throw TerminationRequest{SIGINT}; }},
    };
    // Covers return, error, exit request and signal. Every ending but a return passes its
    // exception on, and each run starts with noecho and ends with the four restoring calls.
    for (const auto& c : cases) {
        g_log = {};
        bool passed_on = false;
        try {
            run_in_screen(factory(""), c.fn);
        } catch (...) {
            passed_on = true;
        }
        EXPECT_EQ(passed_on, std::string(c.name) != "return") << c.name;
        EXPECT_EQ(g_log.calls.front(), "noecho") << c.name;
        EXPECT_EQ(tail(g_log.calls, 4), RESTORED) << c.name;
    }
}

TEST(Entry, FontReportWinsAndNeverTouchesTheScreen) {
    TempHome home;
    EnvGuard env;
    env.set("ESCDELAY", nullptr);
    // With these variables cleared and TERM set, the report is expected to name xterm as the
    // detected kind.
    for (const char* v : {"KITTY_WINDOW_ID", "KITTY_PID", "FOOT_VERSION", "FOOT_SERVER_SOCKET", "VTE_VERSION",
                          "WEZTERM_UNIX_SOCKET", "WEZTERM_PANE", "TERM_PROGRAM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.set(v, nullptr);
    env.set("TERM", "xterm-256color");
    // The console probe is answered "no" without asking the real terminal.
    zoom_overrides().tty_ioctl = [](unsigned long, void*) { return -1; };
    g_log = {};
    testing::internal::CaptureStdout();
    // Both debug flags are given. The font report runs and returns 0 without building a screen or
    // setting ESCDELAY, so key debugging never starts.
    int status = start({"doc.odt", "--key-debug", "--font-debug"}, factory(""));
    std::string out = testing::internal::GetCapturedStdout();
    zoom_overrides().tty_ioctl = nullptr;
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(out.starts_with("\u2500\u2500 inkwren font-debug ")) << out;
    EXPECT_NE(out.find("\n  Detected kind : xterm\n"), std::string::npos) << out;
    EXPECT_TRUE(out.ends_with("\u2500\n")) << out;
    EXPECT_EQ(g_log.made, 0);
    EXPECT_EQ(std::getenv("ESCDELAY"), nullptr);
}

TEST(Entry, KeyDebugModeStatuses) {
    TempHome home;
    EnvGuard env;
    g_log = {};
    // Fed a and then \x03, the key-debug run returns 0 after building one screen, and the last
    // screen shows a in hex, decimal and text.
    EXPECT_EQ(start({"doc.odt", "--key-debug"}, factory("a\x03")), 0);
    EXPECT_EQ(g_log.made, 1);
    EXPECT_NE(g_log.last_dump.find("hex=[61]  dec=[97]  str=[a]"), std::string::npos);
    EXPECT_EQ(tail(g_log.calls, 4), RESTORED);

    // An error escaping the screen: terminal restored, message, status 1.
    g_log = {};
    testing::internal::CaptureStderr();
    // With only a queued, the fake screen runs out of keys. The error leaves the screen, the
    // terminal is restored, and stderr gets the message with the program prefix.
    EXPECT_EQ(start({"--key-debug"}, factory("a")), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "inkwren: FakeScreen: no keys left\n");
    EXPECT_EQ(tail(g_log.calls, 4), RESTORED);
    // An ending of the program can leave signals held and handlers set, so they are reset before
    // the next test.
    restore_signals();
}

TEST(Entry, UnselectableLocaleEndsWithStatusOneBeforeTheScreen) {
    TempHome home;
    EnvGuard env;
    env.set("LC_ALL", "xx_NOWHERE.UTF-8");
    g_log = {};
    testing::internal::CaptureStderr();
    // The locale is chosen before any screen: a bad LC_ALL gives status 1 and a message naming it,
    // and the factory is never called.
    EXPECT_EQ(start({"--key-debug"}, factory("\x03")), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("inkwren: unsupported locale setting: LC_ALL=xx_NOWHERE.UTF-8", 0), 0u) << err;
    EXPECT_EQ(g_log.made, 0);
}

// A bad line in the keys file while the editor owns the screen: the warning
// waits until the process ends, however the editor ends.
class EntryWarningTest : public EditorTest {};

TEST_F(EntryWarningTest, ConfigWarningsWaitForTheEndOfTheProcess) {
    std::filesystem::create_directories(home.path() + "/.config/inkwren");
    std::ofstream(home.path() + "/.config/inkwren/keys.conf") << "Save: Ctrl S\n";
    const std::string warning = "inkwren: keys.conf line 1: unknown action 'Save', ignored\n";
    struct Case {
        const char* name;
        std::string keys;
        int status;
        std::string at_once;
    } cases[] = {
        {"exit command", "\x11", 0, ""},
        {"error", "", 1, "inkwren: FakeScreen: no keys left\n"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(start({}, factory(c.keys)), c.status) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.at_once) << c.name;
        testing::internal::CaptureStderr();
        flush_config_warnings();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), warning) << c.name;
    }
    // Across both runs the clear hook was registered once, counting from this fixture's SetUp.
    EXPECT_EQ(clear_hook_registrations(), 1);
    restore_signals();
}

// An interrupt that ends the editor is no error: status 0, nothing printed.
TEST(Entry, InterruptWhileTheEditorRunsEndsQuietlyWithStatusZero) {
    struct InterruptedScreen : LoggingScreen {
        // Every key read raises an interrupt, so the editor ends at its first read.
        int getch() override { throw TerminationRequest{SIGINT}; }
    };
    TempHome home;
    g_log = {};
    testing::internal::CaptureStderr();
    int status = start({"doc.txt"}, [] {
        ++g_log.made;
        return std::make_unique<InterruptedScreen>();
    });
    // Nothing is printed, the status is 0 and the terminal is still restored.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(g_log.made, 1);
    EXPECT_EQ(tail(g_log.calls, 4), RESTORED);
    restore_signals();
}

// However the editor ends without the user, unsaved text is rescued and the
// status stays: 0 after an interrupt from outside, 1 after an escaping error.
class EntryRescueTest : public EditorTest {};

TEST_F(EntryRescueTest, EveryEndingWithUnsavedTextRescuesIt) {
    struct InterruptedAfterKeys : LoggingScreen {
        // Keys are read normally until the queue runs out. The out-of-keys error, caught as
        // std::runtime_error, is then turned into an interrupt.
        int getch() override {
            try {
                return LoggingScreen::getch();
            } catch (const std::runtime_error&) {
                throw TerminationRequest{SIGINT};
            }
        }
    };
    struct Case {
        const char* name;
        bool interrupted;
        int status;
        std::string first_error;
    } cases[] = {
        {"interrupt", true, 0, ""},
        {"error", false, 1, "inkwren: FakeScreen: no keys left\n"},
    };
    for (const Case& c : cases) {
        TempDir dir, tmp;
        // Each case gets its own TMPDIR and document folder, so files left by one case cannot
        // satisfy the next.
        sys_overrides().env["TMPDIR"] = tmp.path();
        const std::string doc = dir.write("doc.txt", "old");
        // The typed ab lands before old because the cursor opens at the start of the document. The
        // rescue file beside the document therefore holds abold, while the document itself keeps
        // old.
        const std::string keys = "ab";
        testing::internal::CaptureStderr();
        const int status = start({doc}, [&]() -> std::unique_ptr<Screen> {
            std::unique_ptr<LoggingScreen> s;
            if (c.interrupted) {
                s = std::make_unique<InterruptedAfterKeys>();
            } else {
                s = std::make_unique<LoggingScreen>();
            }
            s->push_keys(keys);
            return s;
        });
        // The error case prints its error first; both cases then report where the text was
        // written.
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  c.first_error + "inkwren: unsaved changes written to " + dir.file("doc.save.txt") + "\n")
            << c.name;
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(TempDir::read(dir.file("doc.save.txt")), "abold") << c.name;
        EXPECT_EQ(TempDir::read(doc), "old") << c.name;
        sys_overrides().env.erase("TMPDIR");
        restore_signals();
    }
    flush_config_warnings();
    restore_signals();
}

// However the editor ends without the exit command, the font size and the
// cursor shape go back to the terminal's own, where there is a terminal left
// to take them; the unsaved text is rescued first.
bool g_tty_there = true;
// Whether the rescue file was already on disk when the cursor shape went back.
std::string g_rescue_path;
// Set by the tty writer at the moment the cursor-shape reset is written.
bool g_rescued_before_looks = false;

// Covers four endings. Each checks whether the cursor shape and the start-up font are written
// back, and whether the text was rescued before them.
TEST_F(EntryRescueTest, EveryEndingGivesBackTheTerminalsLooks) {
    enum class End { Error, Lost, Interrupt };
    // Typed keys, then the ending; with the terminal lost, maybe /dev/tty too.
    struct EndingScreen : LoggingScreen {
        End end;
        bool tty_goes;
        EndingScreen(End e, bool goes) : end(e), tty_goes(goes) {
            // end_input marks the input as ended, so reads can come back as -1 with a failed
            // status.
            if (end == End::Lost) end_input();
        }
        int getch() override {
            try {
                int k = LoggingScreen::getch();
                // A failed read with tty_goes set makes the tty writer refuse every later write,
                // as if /dev/tty were gone.
                if (k == -1 && read_status() == ReadStatus::Failed && tty_goes) g_tty_there = false;
                return k;
            } catch (const FakeScreenOutOfKeys&) {
                // The interrupt ending turns running out of keys into SIGINT; the other endings
                // let the out-of-keys error pass.
                if (end == End::Interrupt) throw TerminationRequest{SIGINT};
                throw;
            }
        }
    };
    struct Case {
        const char* name;
        End end;
        bool tty_goes;
    } cases[] = {
        {"escaping error", End::Error, false},
        {"lost terminal", End::Lost, false},
        {"interrupt", End::Interrupt, false},
        {"lost terminal, no tty left", End::Lost, true},
    };
    // The font sequence for the start-up size, then the full tail expected when the looks go back:
    // that font followed by cursor style 0, the terminal's default shape.
    const std::string xterm_start_font = "\x1b]50;font=*-14\x1b\\";
    const std::string looks_back = xterm_start_font + "\x1b[0 q";
    sys_overrides().env["TERM"] = "xterm-256color";
    // Resize signals and size queries are stubbed so that font changes never reach the real
    // terminal.
    zoom_overrides().signal_resize = [] {};
    zoom_overrides().terminal_size = [](int&, int&) { return false; };
    // Returns false once the tty is marked gone, and records whether the rescue file already
    // exists when the cursor reset is written.
    sys_overrides().tty_writer = [](const std::string& bytes) {
        if (!g_tty_there) return false;
        if (bytes == "\x1b[0 q") g_rescued_before_looks = std::filesystem::exists(g_rescue_path);
        tty_log() += bytes;
        return true;
    };
    for (const Case& c : cases) {
        TempDir dir, tmp;
        sys_overrides().env["TMPDIR"] = tmp.path();
        const std::string doc = dir.write("doc.txt", "old");
        tty_log().clear();
        g_tty_there = true;
        g_rescue_path = dir.file("doc.save.txt");
        g_rescued_before_looks = false;
        testing::internal::CaptureStderr();
        start({doc}, [&]() -> std::unique_ptr<Screen> {
            auto s = std::make_unique<EndingScreen>(c.end, c.tty_goes);
            s->push_keys("ab");
            return s;
        });
        testing::internal::GetCapturedStderr();
        // The editor had set its cursor shape and the start-up font.
        const std::string& log = tty_log();
        // The blinking-block cursor code and the start-up font appear in every case, because the
        // editor sent them while it ran.
        EXPECT_NE(log.find("\x1b[" + std::to_string(cursor_decscusr("block", true)) + " q"), std::string::npos)
            << c.name;
        EXPECT_NE(log.find(xterm_start_font), std::string::npos) << c.name;
        // Compares the end of the log with the font and the cursor reset. With the tty gone, those
        // writes fail and nothing reaches the log.
        const bool put_back = log.size() >= looks_back.size() &&
                              log.compare(log.size() - looks_back.size(), looks_back.size(), looks_back) == 0;
        EXPECT_EQ(put_back, !c.tty_goes) << c.name << ": " << log;
        // The text is safe before anything slower (a font program) runs.
        EXPECT_EQ(g_rescued_before_looks, !c.tty_goes) << c.name;
        EXPECT_EQ(TempDir::read(dir.file("doc.save.txt")), "abold") << c.name;
        sys_overrides().env.erase("TMPDIR");
        restore_signals();
    }
    sys_overrides().env["TERM"] = "dumb";
    zoom_overrides().signal_resize = nullptr;
    zoom_overrides().terminal_size = nullptr;
    flush_config_warnings();
    restore_signals();
}
