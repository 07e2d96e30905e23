#include "editor_fixture.h"
#include "platform/key_reader.h"
#include "tables/keycodes.h"

#include <csignal>
#include <termios.h>

namespace {
// The help screen's title row, as drawn over the editor.
bool help_shown(const FakeScreen& screen) { return screen.row(0).rfind(" Inkwren help   ", 0) == 0; }
}  // namespace

// A lone ESC: the first matching rule of four, then the pass ends.
TEST_F(EditorTest, LoneEscRules) {
    struct Case {
        bool action_mode;
        KeyCode command_key;
        bool anchor;
        KeyCode help_key;
        bool mode_after;
        bool anchor_after;
        bool help_opened;
    } cases[] = {
        {true, 27, true, KEY_CTRL_SPACE, false, true, false},   // leaves command mode
        {false, 27, true, KEY_CTRL_SPACE, true, true, false},   // enters it; the selection survives
        {false, 27, false, 27, true, false, false},              // command key wins over help key
        {false, FUNCTION_KEY_CODES[1], true, 27, false, false, false},  // clears the selection
        {false, FUNCTION_KEY_CODES[1], false, 27, false, false, true},  // opens help
        {false, FUNCTION_KEY_CODES[1], false, KEY_CTRL_SPACE, false, false, false},  // only empties the message
    };
    for (const Case& c : cases) {
        Editor& e = make();
        set_lines({"abc"});
        e.cx = 2;
        e._action_mode = c.action_mode;
        e._key_action = c.command_key;
        e._key_help = c.help_key;
        if (c.anchor) e._sel_anchor = Pos{0, 0};
        e.message = T("old");
        screen.erase();
        if (c.help_opened) {
            for (int i = 0; i < 40; ++i) screen.push_key(-1);  // nothing follows the ESC
            screen.push_key('q');                              // closes the help screen
        }
        EXPECT_FALSE(e._pass_head(27));
        EXPECT_EQ(e._action_mode, c.mode_after);
        EXPECT_EQ(e._sel_anchor.has_value(), c.anchor_after);
        EXPECT_EQ(help_shown(screen), c.help_opened);
        EXPECT_EQ(msg(), "");
        EXPECT_EQ(screen.pending_keys(), 0u);
        EXPECT_EQ(line(0), "abc");
    }
}

TEST_F(EditorTest, UnknownEscapeSequenceActsAsLoneEsc) {
    Editor& e = make();
    screen.push_keys("[99;99~");
    EXPECT_FALSE(e._pass_head(27));
    EXPECT_TRUE(e._action_mode);
}

TEST_F(EditorTest, DecodedSequenceGoesOnAsItsKey) {
    Editor& e = make();
    e.message = T("old");
    screen.push_keys("[A");
    EXPECT_EQ(e._pass_head(27), KEY_UP);
    EXPECT_TRUE(e.message.empty());
}

TEST_F(EditorTest, ByteZeroIsTheHelpKeyAndLeavesCommandMode) {
    Editor& e = make();
    e._action_mode = true;
    screen.push_key('q');
    EXPECT_FALSE(e._pass_head(0));
    EXPECT_FALSE(e._action_mode);
    EXPECT_TRUE(help_shown(screen));
    EXPECT_EQ(screen.pending_keys(), 0u);
}

TEST_F(EditorTest, CommandKeyToggles) {
    Editor& e = make();
    e._key_action = FUNCTION_KEY_CODES[1];
    e.message = T("old");
    EXPECT_FALSE(e._pass_head(FUNCTION_KEY_CODES[1]));
    EXPECT_TRUE(e._action_mode);
    EXPECT_TRUE(e.message.empty());
    e.message = T("kept");
    EXPECT_FALSE(e._pass_head(FUNCTION_KEY_CODES[1]));
    EXPECT_FALSE(e._action_mode);
    EXPECT_EQ(msg(), "kept");
}

TEST_F(EditorTest, CommandModeTakesOneKey) {
    Editor& e = make();
    set_lines({"abc"});
    // An arrow key (an escape sequence) only ends command mode.
    e._action_mode = true;
    screen.push_keys("[C");
    EXPECT_FALSE(e._pass_head(27));
    EXPECT_FALSE(e._action_mode);
    EXPECT_EQ(e.cx, 0);
    // A key without an entry likewise.
    e._action_mode = true;
    EXPECT_FALSE(e._pass_head('z'));
    EXPECT_FALSE(e._action_mode);
    EXPECT_EQ(line(0), "abc");
    // An upper-case letter acts like the lower-case one, with command mode already off.
    e._action_mode = true;
    EXPECT_FALSE(e._pass_head('B'));
    EXPECT_FALSE(e._action_mode);
    EXPECT_EQ(e._cur_fmt, FMT_BOLD);
}

TEST_F(EditorTest, OtherKeysReachTheRouting) {
    Editor& e = make();
    EXPECT_EQ(e._pass_head('a'), 'a');
    EXPECT_EQ(e._pass_head(3), 3);
    EXPECT_EQ(e._pass_head(KEY_CTRL_SPACE + 1), KEY_CTRL_SPACE + 1);
}

TEST_F(EditorTest, EscThenLetterRunsTheCommand) {
    Editor& e = make();
    set_lines({"abc"});
    push_lone_esc();
    screen.push_keys("]");
    run_keys();
    EXPECT_FALSE(e._action_mode);
    EXPECT_EQ(e.cx, 3);
}

TEST_F(EditorTest, HandedBackKeyComesFirst) {
    Editor& e = make();
    set_lines({""});
    e._pending_main_ch = 'x';
    screen.push_keys("y");
    run_keys();
    EXPECT_EQ(line(0), "xy");
    EXPECT_EQ(e._pending_main_ch, -1);
}

TEST_F(EditorTest, ResizeToAnySizeKeepsRunning) {
    Editor& e = make();
    set_lines({"some text that is long enough to wrap on a narrow screen", "", "# Chapter", "more"});
    e.pagebreak_lines = {1};
    e.cy = 3;
    const std::pair<int, int> sizes[] = {{1, 1}, {1, 80}, {2, 2}, {3, 1}, {24, 80}, {2, 1}, {200, 300}, {1, 1}};
    for (int bars = 0; bars < 4; ++bars) {
        e._bar_state = bars;
        for (auto [rows, cols] : sizes) {
            screen.set_os_size(rows, cols);
            Editor::_sigwinch_pending = 1;
            screen.push_keys("a");
            EXPECT_NO_THROW(run_keys()) << rows << "x" << cols;
            EXPECT_EQ(screen.rows(), rows);
            EXPECT_EQ(screen.cols(), cols);
            EXPECT_FALSE(Editor::_sigwinch_pending);
        }
    }
    EXPECT_EQ(line(3), std::string(32, 'a') + "more");
}

TEST_F(EditorTest, PreparationSendsTheCursorShapeAndCatchesResizes) {
    Editor& e = make();
    e._cursor_decscusr = 2;
    e._prepare_terminal();
    EXPECT_EQ(tty_log(), "\x1b[2 q");
    EXPECT_FALSE(screen.keypad_on());
    ASSERT_TRUE(e._old_sigwinch);
    ASSERT_TRUE(e._old_sigtstp);
    // SIGTSTP does nothing; SIGWINCH only sets the flag.
    std::raise(SIGTSTP);
    std::raise(SIGWINCH);
    EXPECT_TRUE(Editor::_sigwinch_pending);
    if (e._old_termios) tcsetattr(0, TCSANOW, &*e._old_termios);
    sigaction(SIGTSTP, &*e._old_sigtstp, nullptr);
    sigaction(SIGWINCH, &*e._old_sigwinch, nullptr);
    Editor::_sigwinch_pending = 0;
}

// A resize or a signal in command mode is no key: the next letter still runs
// its command instead of being typed.
TEST_F(EditorTest, CommandModeSurvivesResizesAndSignals) {
    Editor& e = make();
    set_lines({"abc"});
    e._action_mode = true;
    screen.push_interrupt();
    screen.push_resize(30, 100);
    screen.push_interrupt();
    screen.push_keys("e");  // select all
    run_keys();
    EXPECT_EQ(line(0), "abc");
    EXPECT_EQ(msg(), "All selected.");
    EXPECT_FALSE(e._action_mode);
    EXPECT_EQ(screen.cols(), 100);
}

TEST_F(EditorTest, ResizeWhileWaitingRedrawsAtOnce) {
    Editor& e = make();
    set_lines({"abc"});
    screen.push_resize(10, 30);
    EXPECT_NO_THROW(run_keys());
    // The frame (status bar on the new bottom row) was drawn at the new size
    // without waiting for a key.
    EXPECT_FALSE(screen.row_trimmed(9).empty());
    EXPECT_FALSE(e._action_mode);
}

TEST_F(EditorTest, LostTerminalEndsTheMainLoop) {
    Editor& e = make();
    set_lines({"abc"});
    screen.push_keys("x");
    screen.end_input();
    EXPECT_THROW(for (;;) e._pass(), TerminalLost);
    EXPECT_EQ(line(0), "xabc");
}
