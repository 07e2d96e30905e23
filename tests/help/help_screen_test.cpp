#include "core/editor_fixture.h"
#include "help/help.h"
#include "tables/keycodes.h"
#include "zoom/font_ctrl.h"

#include <filesystem>
#include <fstream>

namespace {

// Position (1-based, in characters) of the first character of `part` in `line`.
size_t column_of(const Text& line, const Text& part) { return line.rfind(part) + 1; }

bool is_head(const Text& line) { return line.size() == 60 && line.back() == U'\u2500' && line[0] == U' '; }

std::vector<Text> default_lines() { return help_lines(U"Ctrl+Space", U"ESC"); }

// The editor's help screen is tall enough here to show every line at once.
class HelpScreenTest : public EditorTest {
public:
    void write_keys(const std::string& special, const std::string& extra = "") {
        std::filesystem::create_directories(home.path() + "/.config/inkwren");
        std::ofstream(home.path() + "/.config/inkwren/keys.conf")
            << "[special keys]\n" << special << "\n[shortcuts]\n" << extra;
    }
    // Opens help in a 100-row screen, closes it with `close`, returns the rows.
    std::vector<std::string> show_help(int close) {
        screen.resizeterm(100, 80);
        Editor& e = *ed;
        screen.push_key(close);
        e.do_help();
        std::vector<std::string> out;
        for (int y = 0; y < screen.rows(); ++y) out.push_back(screen.row_trimmed(y));
        return out;
    }
};

}  // namespace

TEST(HelpLines, FixedLinesWithDefaultKeys) {
    std::vector<Text> l = default_lines();
    ASSERT_EQ(l.size(), 91u);
    EXPECT_EQ(l[0], U"");
    EXPECT_EQ(l[2], U"\u25BA" + Text(19, U' ') + U"Open/close help screen   Ctrl+Space");
    EXPECT_EQ(l[5], U"\u25BA" + Text(23, U' ') + U"Enter command mode   ESC");
    EXPECT_EQ(l[6], U"\u25BA" + Text(35, U' ') + U"Cancel   ESC again");
    EXPECT_EQ(l[8], U" " + Text(35, U'\u2500') + U" ACTION   COMMAND KEY \u2500\u2500");
    EXPECT_EQ(l[9], U" INKWREN " + Text(51, U'\u2500'));
    EXPECT_EQ(l[38], U"\u25BA  Insert special character (if supported)   K");
    EXPECT_EQ(l[61], U"\u25BA" + Text(17, U' ') + U"Extend selection by word   Ctrl Shift \u2190/\u2192");
    EXPECT_EQ(l[64], U" ALTERNATIVE SHORTCUTS (CONFIGURABLE IN CONFIG) " + Text(12, U'\u2500'));
    EXPECT_EQ(l[65], U"\u25BA" + Text(28, U' ') + U"Open document   Ctrl O ");
    EXPECT_EQ(l[89], U"\u25BA" + Text(13, U' ') + U"Mark/unmark selection anchor   Ctrl L ");
    EXPECT_EQ(l[90], U"");
    EXPECT_EQ(help_title(U"Ctrl+Space", U"ESC"),
              U"Inkwren help   Ctrl+Space = this screen   ESC = command mode   \u2191\u2193 PgUp PgDn to scroll");
}

TEST(HelpLines, EveryRowLinesUpItsColumns) {
    std::vector<Text> l = default_lines();
    int empty = 0, heads = 0, rows = 0;
    for (size_t i = 0; i < l.size(); ++i) {
        const Text& line = l[i];
        if (line.empty()) {
            ++empty;
        } else if (is_head(line)) {
            ++heads;
        } else if (line[0] == U'\u25BA') {
            ++rows;
            // Label ends in the 42nd character; the key starts in the 46th.
            size_t gap = line.find(U"   ", 1 + line.find_first_not_of(U' ', 1));
            ASSERT_NE(gap, Text::npos) << i + 1;
            EXPECT_EQ(gap, 42u) << "line " << i + 1;
            if (i >= 65) {
                EXPECT_EQ(line.back(), U' ') << i + 1;
                EXPECT_EQ(line[1], U' ') << i + 1;
            }
        }
        EXPECT_EQ(line.find(U"Redo (back-compat)"), Text::npos);
        EXPECT_EQ(line.find(U"Ctrl W"), Text::npos);
    }
    EXPECT_EQ(empty, 12);  // 11 fixed and the closing one
    EXPECT_EQ(heads, 12);  // 11 heads and the column header
    EXPECT_EQ(rows, 42 + 25);
    EXPECT_EQ(column_of(l[2], U"Ctrl+Space"), 46u);
}

// Only the help and command keys follow keys.conf; the shortcut rows keep
// the table's labels, also for a rebound shortcut.
TEST_F(HelpScreenTest, KeyLinesFollowKeysConf) {
    struct Case {
        const char* special;  // the [special keys] section; nothing written when empty
        std::string title;    // cut at the screen's width
        std::string help, command;
    } cases[] = {
        {"", " Inkwren help   Ctrl+Space = this screen   ESC = command mode   ↑↓ PgUp PgDn to", "Ctrl+Space", "ESC"},
        {"help_key: F1\naction_key: CTRL_SPACE\n",
         " Inkwren help   F1 = this screen   Ctrl+Space = command mode   ↑↓ PgUp PgDn to s", "F1", "Ctrl+Space"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.help);
        if (*c.special) write_keys(c.special, "save: Ctrl+G\n");
        Editor& e = make();
        if (*c.special) {
            ASSERT_EQ(e._km_rev.at(7), "save");
        }
        auto rows = show_help('q');
        EXPECT_EQ(rows[0], c.title);
        EXPECT_EQ(rows[3], "  ►                   Open/close help screen   " + c.help);
        EXPECT_EQ(rows[6], "  ►                       Enter command mode   " + c.command);
        EXPECT_EQ(rows[7], "  ►                                   Cancel   " + c.command + " again");
        EXPECT_EQ(rows[68], "  ►                                     Save   Ctrl S");
        EXPECT_EQ(rows[99], " Press any key to return");
        for (const auto& r : rows) EXPECT_EQ(r.find("Ctrl G"), std::string::npos) << r;
        EXPECT_EQ(msg(), "");
    }
}

TEST_F(HelpScreenTest, ClosingKeyLeadsOn) {
    struct Case {
        std::vector<int> keys;  // the help screen's closing key first
        std::string title;      // what is left on the screen
    } cases[] = {
        {{'q'}, " Inkwren help"},
        {{13}, " Inkwren help"},
        {{'?', 'q'}, " About Inkwren (↑↓ PgUp PgDn to scroll   T = Tutorial)"},
        {{'?', 'T', 'q'}, " Inkwren Tutorial (↑↓ PgUp PgDn to scroll)"},
        {{'?', 't', 'T'}, " Inkwren Tutorial (↑↓ PgUp PgDn to scroll)"},
        // Without a terminal font controller the kind is "none": the picker opens.
        {{'U', 13}, " Unicode character table  —  press Ctrl+Shift+U, type the hex code, then Enter"},
        {{'u', 10}, " Unicode character table"},
    };
    for (const Case& c : cases) {
        Editor& e = make();
        e.font_ctrl.reset();
        set_lines({"keep"});
        for (int k : c.keys) screen.push_key(k);
        e.do_help();
        EXPECT_EQ(screen.row(0).rfind(c.title, 0), 0u) << screen.row(0);
        EXPECT_EQ(screen.pending_keys(), 0u) << c.title;
        EXPECT_EQ(line(0), "keep");
        EXPECT_FALSE(e.modified);
        EXPECT_EQ(msg(), "");
    }
}

// Every screen of the chain opens at its top, also after the one before it
// was scrolled to its end.
TEST_F(HelpScreenTest, TutorialAfterScrolledAboutStartsAtTop) {
    Editor& e = make();
    for (int k : {KEY_END, (int)'?', KEY_END, (int)'t', (int)'q'}) screen.push_key(k);
    e.do_help();
    EXPECT_EQ(screen.row_trimmed(0), " Inkwren Tutorial (↑↓ PgUp PgDn to scroll)");
    EXPECT_EQ(screen.row_trimmed(2), "  " + utf8_encode(Text(60, U'\u2550')));
    EXPECT_EQ(screen.row_trimmed(3), "  INKWREN TUTORIAL");
    EXPECT_EQ(e._overlay_top, 0);
}

// "U" leads from help to the picker, whose title tells the terminal's way of
// entering a character; kitty has a picker of its own, so there it does nothing.
TEST_F(HelpScreenTest, PickerKeyByTerminalKind) {
    const char* vars[] = {"KITTY_WINDOW_ID", "KITTY_PID",          "FOOT_VERSION", "FOOT_SERVER_SOCKET", "VTE_VERSION",
                          "WEZTERM_UNIX_SOCKET", "WEZTERM_PANE", "TERM_PROGRAM", "TERM"};
    struct Case {
        const char* var;
        const char* value;
        std::string kind;
        std::string title;  // after "U" (and Enter for the picker)
    } cases[] = {
        {"KITTY_WINDOW_ID", "1", "kitty", " Inkwren help"},
        {"FOOT_VERSION", "1.16", "foot", " Unicode character table  —  foot: press Ctrl+Shift+U"},
        {"TERM", "xterm-256color", "xterm", " Unicode character table  —  GTK: press Ctrl+Shift+U"},
        {"TERM", "dumb", "none", " Unicode character table  —  press Ctrl+Shift+U"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Editor& e = make();
        for (const char* v : vars) sys_overrides().env[v] = std::nullopt;
        sys_overrides().env[c.var] = c.value;
        e.font_ctrl = std::make_unique<TerminalFontCtrl>();
        for (const char* v : vars) sys_overrides().env.erase(v);
        ASSERT_EQ(terminal_kind(e), c.kind);
        screen.push_key('U');
        if (c.kind != "kitty") screen.push_key(13);
        e.do_help();
        EXPECT_EQ(screen.row(0).rfind(c.title, 0), 0u) << screen.row(0);
        EXPECT_EQ(screen.pending_keys(), 0u);
    }
}
