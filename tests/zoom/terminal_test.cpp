/*
 * Checks how the terminal kind is picked from environment variables and what a TerminalFontCtrl
 * then does for each kind. It covers xterm escape bytes (inside and outside tmux), size clamping,
 * refusals from terminals that cannot zoom, the wait for the terminal to resize, kitty
 * remote-control fallbacks and the debug report. Every case runs against the ZoomTest fixture's
 * fake environment, PATH, terminal writer and clock. So each case first clears the terminal
 * variables and then sets only its own.
 */
#include "zoom_fixture.h"

#include <functional>
#include <map>

namespace {

// One detection case: the variables to set, and the kind and reason string both detection paths
// must return.
struct KindCase {
    std::map<std::string, std::string> env;
    std::string kind, reason;
};

}  // namespace

// The rows show the order in which the variables win. KITTY_PID beats TERM, and a KITTY_WINDOW_ID
// entry beats FOOT_VERSION. FOOT_SERVER_SOCKET reports the FOOT_VERSION reason, and VTE_VERSION
// 6003 counts as foot while 5202 or non-numeric counts as too old. TERM is matched without regard
// to case ("XTerm", "FOOT"), "foot-direct" matches but "footer" does not, and a TERM with no match
// keeps its own spelling in the reason.
TEST_F(ZoomTest, TerminalKindFromTheEnvironment) {
    // Suffix appended to the reason whenever TERM matches no supported terminal.
    const std::string none_tail = " \u2014 no supported terminal detected";
    const KindCase cases[] = {
        {{{"KITTY_PID", "1"}, {"TERM", "xterm-256color"}}, "kitty", "KITTY_WINDOW_ID/KITTY_PID env var"},
        {{{"KITTY_WINDOW_ID", ""}, {"FOOT_VERSION", "1"}}, "kitty", "KITTY_WINDOW_ID/KITTY_PID env var"},
        {{{"FOOT_SERVER_SOCKET", "/s"}}, "foot", "FOOT_VERSION env var"},
        {{{"VTE_VERSION", "6003"}}, "foot", "VTE_VERSION=6003 (\u22650.60, OSC 710)"},
        {{{"VTE_VERSION", "5202"}, {"TERM", "xterm-256color"}}, "none", "VTE_VERSION=5202 (too old for OSC 710)"},
        {{{"VTE_VERSION", ""}}, "none", "VTE_VERSION= (too old for OSC 710)"},
        {{{"VTE_VERSION", "abc"}}, "none", "VTE_VERSION=abc (too old for OSC 710)"},
        {{{"WEZTERM_PANE", "0"}}, "foot", "WEZTERM_UNIX_SOCKET/WEZTERM_PANE env var (OSC 710)"},
        {{{"TERM_PROGRAM", "WezTerm"}}, "foot", "TERM_PROGRAM=wezterm (OSC 710)"},
        {{{"TERM_PROGRAM", "iTerm.app"}}, "xterm", "TERM_PROGRAM=iterm.app (OSC 50 fallback)"},
        {{{"TERM", "xterm-kitty"}}, "kitty", "TERM=xterm-kitty"},
        {{{"TERM", "XTerm"}}, "xterm", "TERM=xterm"},
        {{{"TERM", "FOOT"}}, "foot", "TERM=foot"},
        {{{"TERM", "foot-direct"}}, "foot", "TERM=foot-direct"},
        {{{"TERM", "footer"}}, "none", "TERM=footer" + none_tail},
        {{{"TERM", "screen-256color"}}, "none", "TERM=screen-256color" + none_tail},
        {{{"TERM", "Linux"}}, "none", "TERM=Linux" + none_tail},
        {{}, "none", "TERM=(unset)" + none_tail},
        {{{"TERM", ""}}, "none", "TERM=" + none_tail},
    };
    // The fixture resets the environment only once per test, so the loop must unset every terminal
    // variable itself, or one case's variables would leak into the next.
    for (const auto& c : cases) {
        for (const char* v : TERMINAL_VARS) sys_overrides().env[v] = std::nullopt;
        std::string trace;
        for (const auto& [k, v] : c.env) {
            set_env(k.c_str(), v.c_str());
            // The trace lists the variables set, so a failing row can be told apart in the output.
            trace += k + "=" + v + " ";
        }
        SCOPED_TRACE(trace);
        auto [kind, reason] = detect_terminal_kind();
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(reason, c.reason);
        // The constructor must reach the same kind and reason as the free function.
        TerminalFontCtrl ctrl;
        EXPECT_EQ(ctrl.kind(), c.kind);
        EXPECT_EQ(ctrl.reason(), c.reason);
    }
}

// With no tmux the request is a bare OSC 50; inside tmux it is wrapped in a tmux passthrough with
// the inner escapes doubled. The screen rows still detect xterm through TERM_PROGRAM=iTerm.app,
// yet send nothing, and set_size still returns true.
TEST_F(ZoomTest, XtermSizeSequenceBytesOutsideAndInsideTmux) {
    struct Case {
        const char* term;
        const char* tmux;  // nullptr: not in tmux
        const char* term_program;
        std::string bytes;
    } cases[] = {
        {"xterm-256color", nullptr, nullptr, "\x1b]50;font=*-14\x1b\\"},
        {"xterm-256color", "/tmp/tmux-0/default,1,0", nullptr,
         "\x1bPtmux;\x1b\x1b]50;font=*-14\x1b\x1b\\\x1b\\"},
        {"xterm-256color", "", nullptr, "\x1bPtmux;\x1b\x1b]50;font=*-14\x1b\x1b\\\x1b\\"},
        // Under GNU screen (or tmux's screen terminal) nothing gets through.
        {"screen-256color", "/tmp/t", "iTerm.app", ""},
        {"screen", nullptr, "iTerm.app", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term + std::string(c.tmux ? " in tmux" : ""));
        // Clear every terminal variable so only this row's TERM, TMUX and TERM_PROGRAM apply.
        for (const char* v : TERMINAL_VARS) sys_overrides().env[v] = std::nullopt;
        set_env("TERM", c.term);
        if (c.tmux) set_env("TMUX", c.tmux);
        if (c.term_program) set_env("TERM_PROGRAM", c.term_program);
        // Each row must inspect only its own bytes and signals.
        world().tty.clear();
        world().resize_signals = 0;
        TerminalFontCtrl ctrl;
        ASSERT_EQ(ctrl.kind(), "xterm");
        EXPECT_TRUE(ctrl.set_size(14));
        EXPECT_EQ(world().tty, c.bytes);
        // The editor is told to take the new size whether or not bytes went out.
        EXPECT_EQ(world().resize_signals, 1);
    }
    // Pins the unwrapped request at 16 bytes: ESC, ']', "50;font=*-14" (12 bytes), then ESC and
    // '\'.
    EXPECT_EQ(std::string("\x1b]50;font=*-14\x1b\\").size(), 16u);
}

// Sizes are clamped to 8..72, so 4 sends 8 and 100 sends 72. reset() with no size sends 8 here,
// while reset(14) sends 14, so reset does not fall back to the last size set.
TEST_F(ZoomTest, XtermSizesAreClampedAndResetUsesTheGivenSize) {
    set_env("TERM", "xterm");
    TerminalFontCtrl ctrl;
    struct Case {
        std::function<bool()> call;
        const char* payload;
    } cases[] = {
        {[&] { return ctrl.set_size(4); }, "font=*-8"},     {[&] { return ctrl.set_size(100); }, "font=*-72"},
        {[&] { return ctrl.set_size(20); }, "font=*-20"},   {[&] { return ctrl.reset(); }, "font=*-8"},
        {[&] { return ctrl.reset(14); }, "font=*-14"},
    };
    for (const auto& c : cases) {
        world().tty.clear();
        EXPECT_TRUE(c.call());
        EXPECT_EQ(world().tty, osc_sequence(50, c.payload));
    }
}

// For these TERM values set_size and reset both return false, and nothing else happens: no bytes,
// no resize signal, no sleep. The installed kitten fake shows that no kitty fallback is tried
// either.
TEST_F(ZoomTest, TerminalsThatCannotZoomAreSentNothing) {
    fake_program("kitten", "exit 0");
    for (const char* term : {"foot", "screen-256color", "linux", "dumb"}) {
        SCOPED_TRACE(term);
        set_env("TERM", term);
        // Start each term from an empty world so counters from the previous term cannot hide a
        // write.
        world() = ZoomWorld{};
        TerminalFontCtrl ctrl;
        EXPECT_FALSE(ctrl.set_size(20));
        EXPECT_FALSE(ctrl.reset(14));
        EXPECT_EQ(world().tty, "");
        EXPECT_EQ(world().resize_signals, 0);
        EXPECT_EQ(world().slept, 0);
    }
    EXPECT_EQ(program_log("kitten"), "");
}

// After set_size the controller polls the terminal size between fake pauses. With no change it
// waits the full ~0.3 s (0.32 slept); a change seen on the first look after a pause ends it after
// 0.02; an unreadable size ends it after one pause. The resize signal is sent exactly once in
// every case.
TEST_F(ZoomTest, ResizeWaitEndsWhenTheSizeChangesOrCannotBeRead) {
    set_env("TERM", "xterm");
    TerminalFontCtrl ctrl;
    struct Case {
        bool readable, changes;
        double slept;
    } cases[] = {
        {true, false, 0.32},   // no change: the whole wait, then the signal
        {true, true, 0.02},    // the first look after a pause sees the change
        {false, false, 0.02},  // not a terminal: one pause
    };
    for (const auto& c : cases) {
        world().slept = 0;
        world().resize_signals = 0;
        world().size_readable = c.readable;
        world().size_changes = c.changes;
        ctrl.set_size(16);
        // The fake sleep advances the fake clock, so slept measures the wait without real time
        // passing.
        EXPECT_NEAR(world().slept, c.slept, 0.021);
        EXPECT_GE(world().slept, c.readable && !c.changes ? 0.3 : 0.02);
        EXPECT_EQ(world().resize_signals, 1);
    }
}

// kitten is tried first, and kitty runs only when kitten fails or is missing. Both receive "@
// set-font-size -- 20". set_size returns true even when both fail or neither exists. Kitty never
// gets terminal bytes or a resize signal.
TEST_F(ZoomTest, KittyRemoteControlCandidates) {
    set_env("KITTY_WINDOW_ID", "1");
    struct Case {
        const char* kitten;  // body of the fake, nullptr: not installed
        const char* kitty;
        std::string kitten_log, kitty_log;
    } cases[] = {
        {"exit 0", "exit 0", "@ set-font-size -- 20\n", ""},
        {"exit 1", "exit 0", "@ set-font-size -- 20\n", "@ set-font-size -- 20\n"},
        {nullptr, "exit 0", "", "@ set-font-size -- 20\n"},
        {"exit 3", "exit 4", "@ set-font-size -- 20\n", "@ set-font-size -- 20\n"},
        {nullptr, nullptr, "", ""},
    };
    for (const auto& c : cases) {
        // Rebuild the bin directory and delete the logs so an absent fake is really absent and
        // each log holds only this row's run.
        std::filesystem::remove_all(bin_dir());
        std::filesystem::create_directories(bin_dir());
        std::filesystem::remove(home.file("kitten.log"));
        std::filesystem::remove(home.file("kitty.log"));
        if (c.kitten) fake_program("kitten", c.kitten);
        if (c.kitty) fake_program("kitty", c.kitty);
        world().resize_signals = 0;
        TerminalFontCtrl ctrl;
        ASSERT_EQ(ctrl.kind(), "kitty");
        EXPECT_TRUE(ctrl.set_size(20));
        EXPECT_EQ(program_log("kitten"), c.kitten_log);
        EXPECT_EQ(program_log("kitty"), c.kitty_log);
        EXPECT_EQ(world().tty, "");
        EXPECT_EQ(world().resize_signals, 0);
    }
}

// kitty is asked for size 0 on both reset(14) and reset(), the size its own default uses.
// set_size(2) is still clamped to 8.
TEST_F(ZoomTest, KittyResetAsksForItsOwnDefaultAndClampsOtherSizes) {
    set_env("KITTY_PID", "7");
    fake_program("kitten", "exit 0");
    TerminalFontCtrl ctrl;
    EXPECT_TRUE(ctrl.reset(14));
    EXPECT_TRUE(ctrl.reset());
    EXPECT_TRUE(ctrl.set_size(2));
    EXPECT_EQ(program_log("kitten"), "@ set-font-size -- 0\n@ set-font-size -- 0\n@ set-font-size -- 8\n");
}

// A candidate that cannot be executed, or that outlives its time-out, does not stop the next
// candidate from running.
TEST_F(ZoomTest, KittyProgramThatCannotStartOrHangsLetsTheNextTry) {
    set_env("KITTY_WINDOW_ID", "1");
    // Exists and is executable, but its interpreter does not: it cannot start.
    home.write("bin/kitten", "#!/nonexistent/interpreter\n");
    ::chmod(home.file("bin/kitten").c_str(), 0755);
    fake_program("kitty", "exit 0");
    TerminalFontCtrl ctrl;
    EXPECT_TRUE(ctrl.set_size(18));
    EXPECT_EQ(program_log("kitty"), "@ set-font-size -- 18\n");

    // A hanging candidate is ended at its time-out (the real clock: the
    // process runner waits for the child itself).
    sys_overrides().clock = nullptr;
    // Restoring the real clock and sleep makes the 30 s sleep end at the runner's real time-out.
    sys_overrides().sleep = nullptr;
    fake_program("kitten", "exec /bin/sleep 30");
    // Remove kitty's log so the check below proves kitty ran again after the hung kitten.
    std::filesystem::remove(home.file("kitty.log"));
    EXPECT_TRUE(ctrl.set_size(18));
    EXPECT_EQ(program_log("kitten"), "@ set-font-size -- 18\n");
    EXPECT_EQ(program_log("kitty"), "@ set-font-size -- 18\n");
}

// The report is built from the environment at call time: COLORTERM, set after construction, still
// shows up. The Inkwren_FONT override is shown only as the variable name with an ellipsis. Without
// it the font name falls back to monospace.
TEST_F(ZoomTest, TerminalFontReport) {
    set_env("TERM", "xterm-256color");
    set_env("TMUX", "");
    set_env("Inkwren_FONT", "Iosevka");
    TerminalFontCtrl ctrl;
    set_env("COLORTERM", "truecolor");  // the variables are read anew by the report
    const std::string rule48 = std::string(FONT_REPORT_RULE);
    // Each U+2500 rule character is 3 bytes in UTF-8, so 29 * 3 bytes cuts the rule after 29 whole
    // characters.
    std::string want = "\u2500\u2500 inkwren font-debug " + rule48.substr(0, 29 * 3) + "\n" +
                       "  Detected kind : xterm\n"
                       "  Reason        : TERM=xterm-256color\n"
                       "  In tmux       : True\n"
                       "  In screen     : False\n"
                       "  Font name     : Iosevka  (override: Inkwren_FONT=\u2026)\n"
                       "\n"
                       "  Relevant env vars:\n"
                       "    TERM                     = xterm-256color\n"
                       "    TERM_PROGRAM             = (unset)\n"
                       "    COLORTERM                = truecolor\n"
                       "    KITTY_WINDOW_ID          = (unset)\n"
                       "    FOOT_VERSION             = (unset)\n"
                       "    VTE_VERSION              = (unset)\n"
                       "    WEZTERM_UNIX_SOCKET      = (unset)\n"
                       "    TMUX                     = \n" +
                       rule48;
    EXPECT_EQ(ctrl.debug_info(), want);

    sys_overrides().env["Inkwren_FONT"] = std::nullopt;
    EXPECT_NE(TerminalFontCtrl().debug_info().find("  Font name     : monospace  (override"), std::string::npos);
}
