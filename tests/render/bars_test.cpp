/*
 * Tests the title bar, the status bar and the four bar states by drawing an Editor in a
 * LayoutFixture and reading back the cells of its FakeScreen. Each case builds its own fixture,
 * sets editor fields directly, calls draw() and compares row text and the attribute of each cell.
 * The status row ends in a power field read from the fixture's power-supply tree, so
 * status_without_power strips that field before comparing. The toggle tests call the do_ methods
 * and check the message they leave and the setting they store.
 */
#include "../support/layout_fixture.h"
#include "input/settings.h"
#include "tables/keycodes.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Attribute that every bar cell carries, including the padding past the text.
const int BAR = color_pair(PAIR_BAR);

// The status row without the power field at its right end (the fixture's
// empty power-supply tree means mains power).
std::string status_without_power(const FakeScreen& s) {
    // " AC " is stripped only from a row longer than it; a row no wider keeps its bar text, as the
    // 4-column screen in PowerFieldAtTheRightEnd shows.
    Text row = s.row_text(s.rows() - 1);
    const Text power = U" AC ";
    if (power.size() < row.size()) {
        EXPECT_EQ(row.substr(row.size() - power.size()), power);
        row.resize(row.size() - power.size());
    }
    while (!row.empty() && row.back() == U' ') row.pop_back();
    return utf8_encode(row);
}

}  // namespace

TEST(TitleBar, Pieces) {
    struct Case {
        const char* name;
        std::optional<std::string> path;
        bool modified;
        FormatFlags fmt;
        bool typewriter;
        std::string want;
    } cases[] = {
        {"new document", std::nullopt, false, 0, false, " Inkwren 1.0 │ [No Name]  │ zoom 14pt │"},
        {"modified, bold, typewriter", "/home/u/novel.odt", true, FMT_BOLD, true,
         " Inkwren 1.0 │ novel.odt *│ zoom 14pt │ B │ TW │"},
        {"bold and italic", "notes.txt", false, FMT_BOLD | FMT_ITALIC, false,
         " Inkwren 1.0 │ notes.txt  │ zoom 14pt │ B │ I │"},
        {"path ending in a slash", "/tmp/dir/", false, 0, false, " Inkwren 1.0 │   │ zoom 14pt │"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutFixture f(24, 80);
        f.ed->filepath = c.path;
        f.ed->modified = c.modified;
        f.ed->_cur_fmt = c.fmt;
        f.ed->_typewriter = c.typewriter;
        f.ed->font_size = 14;
        f.ed->draw();
        EXPECT_EQ(f.screen.row_trimmed(0), c.want);
        // All 80 cells carry the bar attribute, the padding included.
        for (int x = 0; x < 80; ++x) EXPECT_EQ(f.screen.cell(0, x).attr, BAR) << x;
    }
}

TEST(TitleBar, CutToANarrowScreen) {
    LayoutFixture f(24, 10);
    f.ed->font_size = 14;
    f.ed->draw();
    // Ten columns hold only " Inkwren 1", the title cut to the width.
    EXPECT_EQ(f.screen.row(0), " Inkwren 1");
}

TEST(TitleBar, OneRowScreenDoesNotEndTheProgram) {
    // Each of the four bar states draws on a one-row screen without throwing.
    for (int state = 0; state < 4; ++state) {
        LayoutFixture f(1, 30);
        f.ed->_bar_state = state;
        EXPECT_NO_THROW(f.ed->draw()) << state;
    }
}

// The percentage is cy divided by nlines - 1, rounded down, and a one-line document shows 100%;
// with 4 lines, cy 2 gives 2/3, shown as 66%.
TEST(StatusBar, PositionLine) {
    struct Case {
        int nlines, cy, cx;
        std::string want;
    } cases[] = {
        {1, 0, 0, " Ln 1/1 (100%) │ Col 1 │ 0 words │ Ctrl+Space=help │ [none] │"},
        {2, 0, 0, " Ln 1/2 (0%) │ Col 1 │ 0 words │ Ctrl+Space=help │ [none] │"},
        {2, 1, 4, " Ln 2/2 (100%) │ Col 5 │ 0 words │ Ctrl+Space=help │ [none] │"},
        {4, 1, 0, " Ln 2/4 (33%) │ Col 1 │ 0 words │ Ctrl+Space=help │ [none] │"},
        {4, 2, 0, " Ln 3/4 (66%) │ Col 1 │ 0 words │ Ctrl+Space=help │ [none] │"},
    };
    for (const auto& c : cases) {
        LayoutFixture f(24, 100);
        f.set_lines(std::vector<Text>(c.nlines, Text()));
        // The key named in the help field comes from _key_help.
        f.ed->_key_help = KEY_CTRL_SPACE;
        f.ed->cy = c.cy;
        f.ed->cx = c.cx;
        f.ed->draw();
        EXPECT_EQ(status_without_power(f.screen), c.want);
        // Cell 0 of row 23, the last of 24, carries the bar attribute.
        EXPECT_EQ(f.screen.cell(23, 0).attr, BAR);
    }
}

// Words split at runs of spaces, tabs, no-break spaces and ideographic spaces but not at hyphens,
// and counts of 1000 or more get commas.
TEST(StatusBar, WordCountWithThousandsSeparators) {
    struct Case {
        std::vector<Text> doc;
        std::string words;
    } cases[] = {
        {{U"a  b"}, "2"},
        {{U"   "}, "0"},
        {{U"a-b"}, "1"},
        {{U"one\u00a0two", U"three\tfour\u3000five"}, "5"},
        {{Text(999 * 2, U'x')}, "1"},
    };
    for (const auto& c : cases) {
        LayoutFixture f(24, 100);
        f.set_lines(c.doc);
        f.ed->draw();
        EXPECT_NE(status_without_power(f.screen).find("│ " + c.words + " words │"), std::string::npos) << c.words;
    }
    struct {
        int words;
        std::string shown;
    } big[] = {{999, "999"}, {1000, "1,000"}, {1000001, "1,000,001"}};
    for (auto b : big) {
        LayoutFixture f(24, 100);
        Text line;
        // Each "w " adds one word, so the line holds b.words words.
        for (int i = 0; i < b.words; ++i) line += U"w ";
        f.set_lines({line});
        f.ed->draw();
        EXPECT_NE(status_without_power(f.screen).find("│ " + b.shown + " words │"), std::string::npos) << b.shown;
    }
}

// Command mode outranks a message, and a message outranks the position line; _show_message with
// empty text clears the message.
TEST(StatusBar, CommandModeThenMessageThenPosition) {
    LayoutFixture f(24, 100);
    f.ed->message = U"Saved";
    f.ed->_action_mode = true;
    f.ed->draw();
    EXPECT_EQ(status_without_power(f.screen), " CMD — press a command key, or press action key again to cancel");
    f.ed->_action_mode = false;
    f.ed->draw();
    EXPECT_EQ(status_without_power(f.screen), " Saved");
    f.ed->_show_message(U"");
    f.ed->draw();
    EXPECT_EQ(status_without_power(f.screen).substr(0, 7), " Ln 1/1");
}

TEST(StatusBar, PowerFieldAtTheRightEnd) {
    LayoutFixture f(5, 10);
    f.ed->message = U"abcdefghijklmnop";
    f.ed->draw();
    // On 10 columns the power field " AC " takes four cells, and the message is cut to fit the
    // rest.
    EXPECT_EQ(f.screen.row(4), " abcde AC ");
    // The battery's charge, read through the power-supply tree of the system services.
    std::filesystem::create_directories(f.power_root() + "/BAT0");
    for (auto [file, text] : {std::pair{"type", "Battery\n"}, {"status", "Discharging\n"}, {"capacity", "57\n"}})
        std::ofstream(f.power_root() + "/BAT0/" + file) << text;
    f.ed->draw();
    // The discharging battery shows "57%", one cell wider than "AC", so the message loses one more
    // character.
    EXPECT_EQ(f.screen.row(4), " abcd 57% ");
    // A row no wider than the power field shows the bar text alone.
    LayoutFixture g(5, 4);
    g.ed->message = U"abcdefghijklmnop";
    g.ed->draw();
    EXPECT_EQ(g.screen.row(4), " abc");
}

// ESC and Ctrl+Space have names, codes from 65568 name F1 and up (65586 is F19), and any other key
// shows as hex.
TEST(KeyName, Names) {
    struct {
        KeyCode key;
        std::string name;
    } cases[] = {{27, "ESC"},           {KEY_CTRL_SPACE, "Ctrl+Space"}, {65568, "F1"}, {65570, "F3"},
                 {65586, "F19"},        {65, "key(0x41)"},              {KEY_DOWN, "key(0x102)"}};
    for (auto c : cases) EXPECT_EQ(utf8_encode(Editor::_key_name(c.key)), c.name);
    LayoutFixture f(24, 100);
    // 65570 shows as F3 in the help field.
    f.ed->_key_help = 65570;
    f.ed->draw();
    EXPECT_NE(status_without_power(f.screen).find("│ F3=help │"), std::string::npos);
}

// State 0 shows both bars, 1 only the status bar, 2 neither and 3 only the title; on 10 rows each
// bar shown takes one row from the text area.
TEST(Frame, FourBarStates) {
    struct {
        int state;
        bool title, status;
        int first_text_row, edit_rows;
    } cases[] = {{0, true, true, 1, 8}, {1, false, true, 0, 9}, {2, false, false, 0, 10}, {3, true, false, 1, 9}};
    LayoutFixture f(10, 60);
    f.set_lines({U"hello"});
    for (auto c : cases) {
        SCOPED_TRACE(c.state);
        f.ed->_bar_state = c.state;
        EXPECT_EQ(f.ed->edit_rows(), c.edit_rows);
        // Setting _bar_state directly skips the refitting, so the map is invalidated and the
        // cursor brought into view here.
        f.ed->_invalidate_map();
        f.ed->_ensure_cursor_visible();
        f.ed->draw();
        EXPECT_EQ(f.screen.row(0).rfind(" Inkwren", 0) == 0, c.title);
        EXPECT_EQ(f.screen.row(9).rfind(" Ln 1/1", 0) == 0, c.status);
        EXPECT_EQ(f.screen.row_trimmed(c.first_text_row), " hello");
        // The row under the only text row holds the end rule.
        EXPECT_NE(f.screen.row(c.first_text_row + 1).find("End ──"), std::string::npos);
        EXPECT_EQ(f.screen.cursor_y(), c.first_text_row);
        // Column 1, because text starts one cell in from the left edge.
        EXPECT_EQ(f.screen.cursor_x(), 1);
    }
}

// From state 0, with the cursor on the last of 30 rows, each toggle moves to the next state modulo
// 4, giving 9, 10, 9 and then 8 text rows.
TEST(Toggles, BarsCycleThroughFourStates) {
    LayoutFixture f(10, 60);
    std::vector<Text> doc(30, U"row");
    f.set_lines(doc);
    f.ed->cy = 29;
    f.ed->_ensure_cursor_visible();
    const int want_rows[] = {9, 10, 9, 8};
    for (int i = 0; i < 4; ++i) {
        f.ed->do_toggle_bars();
        EXPECT_EQ(f.ed->_bar_state, (i + 1) % 4);
        EXPECT_EQ(f.ed->edit_rows(), want_rows[i]);
        // The view already fits the new height: the cursor row and the end rule below it show.
        f.ed->draw();
        int y = f.screen.cursor_y();
        EXPECT_EQ(f.screen.row_trimmed(y), " row");
        EXPECT_NE(f.screen.row(y + 1).find("End ──"), std::string::npos);
        // A toggle of the bars leaves no message.
        EXPECT_TRUE(f.ed->message.empty());
    }
}

TEST(Toggles, TypewriterShowsAndStoresItsState) {
    LayoutFixture f(24, 80);
    // Reads the typewriter setting back from the stored settings, or "(missing)" when there is no
    // entry.
    auto stored = [] {
        const SettingsMap cfg = load_settings();
        const SettingValue* v = cfg.find("typewriter");
        return v ? setting_value_text(*v) : std::string("(missing)");
    };
    f.ed->do_typewriter_toggle();
    EXPECT_TRUE(f.ed->_typewriter);
    EXPECT_EQ(f.ed->message, U"Typewriter mode ON");
    EXPECT_EQ(stored(), "yes");
    f.ed->do_typewriter_toggle();
    EXPECT_FALSE(f.ed->_typewriter);
    EXPECT_EQ(f.ed->message, U"Typewriter mode off");
    EXPECT_EQ(stored(), "no");
}

// A file named .config where the folder should be makes the store fail, yet the toggle and its
// message still happen.
TEST(Toggles, TypewriterWithoutAWritableConfigStillToggles) {
    LayoutFixture f(24, 80);
    // A plain file where the configuration folder should be.
    std::ofstream(f.home.file(".config")) << "not a folder";
    f.ed->do_typewriter_toggle();
    EXPECT_TRUE(f.ed->_typewriter);
    EXPECT_EQ(f.ed->message, U"Typewriter mode ON");
}

// A name in any script shows as itself, and a bar cut where a wide character
// would cross the edge ends in a space instead of spilling over.
TEST(Bars, WideCharactersShownAndCutByCells) {
    // prefix is the title up to the file name, and each of its characters takes one cell, so its
    // length is a count of cells.
    const Text prefix = U" Inkwren " + T(APP_VERSION) + U" │ ";
    const int before = static_cast<int>(prefix.size());
    // With 3 cells left, 日 takes two and the third, too narrow for 本, stays a space.
    struct Case {
        int cols;
        Text title;
    } cases[] = {
        {before + 3, prefix + U"日 "},
        {before + 4, prefix + U"日本"},
        {before + 5, prefix + U"日本."},
    };
    for (const auto& c : cases) {
        LayoutFixture f(24, c.cols);
        f.ed->filepath = "/docs/日本.txt";
        f.ed->message = U"New file: 日本.txt";
        f.ed->draw();
        EXPECT_EQ(f.screen.row_text(0), c.title) << c.cols;
        EXPECT_EQ(f.screen.cell(0, c.cols - 1).attr, BAR);
    }

    // The status bar: the message cut by cells, the power field kept whole.
    struct StatusCase {
        int cols;
        Text row;
    } status[] = {
        {20, U" New file: 日本. AC "},
        {19, U" New file: 日本 AC "},
        {18, U" New file: 日  AC "},  // 本 would cross into the power field
        {17, U" New file: 日 AC "},
    };
    // At 18 columns only one cell is left before " AC ", too few for 本, so that cell is a space.
    for (const auto& c : status) {
        LayoutFixture f(24, c.cols);
        f.ed->message = U"New file: 日本.txt";
        f.ed->draw();
        EXPECT_EQ(f.screen.row_text(23), c.row) << c.cols;
    }

    LayoutFixture f(24, 80);
    f.ed->filepath = "/docs/日本.txt";
    f.ed->draw();
    // On a wide screen the name shows whole, without a star, because the document is unmodified.
    EXPECT_EQ(f.screen.row_trimmed(0), " Inkwren 1.0 │ 日本.txt  │ zoom 14pt │");
}
