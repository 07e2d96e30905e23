/*
 * Tests the wrapper and the scrolling viewer that the editor uses for help-style text. Each viewer
 * test pushes keys onto the fake screen, calls _overlay_scroll with a title and lines, and then
 * reads the screen. Row 0 is the title, text starts on row 1 after a two-space indent, and the
 * bottom row is the footer. Every case expects _overlay_scroll to return the key that closed it
 * and to leave _overlay_top at zero.
 */
#include "navigate/fixture.h"
#include "tables/keycodes.h"
#include "ui/overlay.h"

namespace {

TEST(OverlayWrap, BreaksAtSingleBlanks) {
    struct Case {
        std::vector<Text> in;
        int width;
        std::vector<Text> want;
    };
    const std::vector<Case> cases = {
        {{U""}, 10, {U""}},
        {{U"    "}, 10, {}},
        {{U"    indented text"}, 20, {U"indented text"}},
        {{U"one two three four"}, 9, {U"one two", U"three", U"four"}},
        {{U"a  b"}, 10, {U"a  b"}},
        {{U"short", U"", U"next"}, 10, {U"short", U"", U"next"}},
        {{U"abcdefghijkl xy"}, 5, {U"abcdefghijkl", U"xy"}},
        {{U"ab cd"}, 1, {U"ab", U"cd"}},
        {{U"中文 日本語 한국"}, 7, {U"中文", U"日本語", U"한국"}},  // by cells, not characters
        {{U"Cafe\u0301 au lait"}, 7, {U"Cafe\u0301 au", U"lait"}},
    };
    // The first input line labels a failing case.
    for (const auto& c : cases) EXPECT_EQ(wrap_overlay_lines(c.in, c.width), c.want) << utf8_encode(c.in[0]);
}

std::vector<Text> numbered(int n) {
    std::vector<Text> out;
    for (int i = 0; i < n; ++i) out.push_back(T("row" + std::to_string(i)));
    return out;
}

// 22 rows: 20 text rows between the title and the footer.
struct ViewerCase {
    const char* name;
    std::vector<int> keys;  // the last one closes
    // Expected text of screen row 1, after the two-space indent.
    std::string first_row;
    // Expected footer text after "Press any key to return   "; an empty value leaves the footer
    // unchecked.
    std::string hint;
};

// With 100 lines and 20 text rows, the last page starts at row80 (100 - 20). Page down from row75
// would reach row95 but is limited to row80. Page up from row10 would reach -10 and stops at row0.
// The hint names only the directions that can still move: down at the top, up at the bottom, both
// in between.
TEST(OverlayViewer, ScrollKeysAndFooterHints) {
    const std::vector<ViewerCase> cases = {
        {"end shows the last page", {KEY_END, 'q'}, "row80", "↑ PgUp scroll up"},
        {"start", {'q'}, "row0", "↓ PgDn scroll down"},
        {"down and j", {KEY_DOWN, 'j', 'q'}, "row2", "↑↓ PgUp PgDn scroll"},
        {"arrow sequences scroll", {27, '[', 'B', 27, '[', 'B', 27, '[', 'A', 'q'}, "row1", "↑↓ PgUp PgDn scroll"},
        {"page down stops at last", {KEY_END, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_NPAGE, 'q'}, "row80", ""},
        {"page up to top", {KEY_NPAGE, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP,
                            KEY_UP, KEY_PPAGE, 'q'}, "row0", ""},
        {"home", {KEY_END, KEY_HOME, 'q'}, "row0", ""},
        {"up at top stays", {KEY_UP, 'k', 'q'}, "row0", ""},
        {"resize keeps place", {KEY_DOWN, KEY_RESIZE, 'q'}, "row1", ""},
    };
    for (const auto& c : cases) {
        EditorOnFakeScreen f({""}, 22, 60);
        for (int k : c.keys) f.screen.push_key(k);
        KeyCode got = f.ed._overlay_scroll(U"Help", numbered(100));
        EXPECT_EQ(got, 'q') << c.name;
        EXPECT_EQ(f.screen.row_trimmed(1), "  " + c.first_row) << c.name;
        if (!c.hint.empty()) {
            EXPECT_EQ(f.screen.row_trimmed(21), " Press any key to return   " + c.hint) << c.name;
        }
        // The position is cleared on close, so the next view opens at the top.
        EXPECT_EQ(f.ed._overlay_top, 0) << c.name;
    }
}

// Two lines fit in the 8 text rows of a 10-row screen, so page down moves nothing and the footer
// has no hint. Each of q, K, Escape and Delete closes the view and is returned. The title bar and
// the footer colours reach the last column.
TEST(OverlayViewer, ShortTextHasNoHintAndKeysReturned) {
    for (int close : std::initializer_list<int>{'q', 'K', 27, KEY_DC}) {
        EditorOnFakeScreen f({""}, 10, 30);
        f.screen.push_key(KEY_NPAGE);
        f.screen.push_key(close);
        EXPECT_EQ(f.ed._overlay_scroll(U"About", {U"one", U"two"}), close);
        EXPECT_EQ(f.screen.row(0), utf8_encode(Text(U" About") + Text(24, U' ')));
        EXPECT_EQ(f.screen.cell(0, 0).attr, color_pair(PAIR_BAR));
        EXPECT_EQ(f.screen.row_trimmed(1), "  one");
        EXPECT_EQ(f.screen.row_trimmed(9), " Press any key to return");
        EXPECT_EQ(f.screen.cell(9, 29).attr, color_pair(PAIR_PROMPT));
    }
}

// The first view closes at its last page; the second still shows row0.
TEST(OverlayViewer, NextViewStartsAtTop) {
    EditorOnFakeScreen f({""}, 22, 40);
    f.screen.push_key(KEY_END);
    f.screen.push_key('x');
    f.ed._overlay_scroll(U"Help", numbered(100));
    f.screen.push_key('x');
    f.ed._overlay_scroll(U"Tutorial", numbered(50));
    EXPECT_EQ(f.screen.row_trimmed(1), "  row0");
}

// 12 rows leave 10 text rows, so the highest start for 30 lines is 30 - 10 = 20, and 80 is cut to
// 20.
TEST(OverlayViewer, ScrollPositionLimitedToSmallerScreen) {
    // A position kept from a pass on a taller screen is limited on the next.
    EditorOnFakeScreen f({""}, 12, 40);
    f.ed._overlay_top = 80;
    f.screen.push_key(KEY_RESIZE);
    f.screen.push_key('x');
    EXPECT_EQ(f.ed._overlay_scroll(U"Help", numbered(30)), 'x');
    EXPECT_EQ(f.screen.row_trimmed(1), "  row20");
    EXPECT_EQ(f.screen.row_trimmed(10), "  row29");
}

// Neither height leaves room for text, yet the loop still ends on q. The 24 characters checked are
// exactly " Press any key to return".
TEST(OverlayViewer, TinyTerminals) {
    // Two rows: title and footer only; one row: footer over title. Page keys
    // must not move the wrong way when there is no text area.
    for (int h : {1, 2}) {
        EditorOnFakeScreen f({""}, h, 30);
        for (int k : std::initializer_list<int>{KEY_NPAGE, KEY_NPAGE, KEY_PPAGE, KEY_DOWN, 'q'}) f.screen.push_key(k);
        EXPECT_EQ(f.ed._overlay_scroll(U"Help", numbered(10)), 'q');
        EXPECT_EQ(f.screen.row_trimmed(h - 1).substr(0, 24), " Press any key to return");
    }
    // On 4 columns each word gets its own row, and only its first letter fits after the indent.
    EditorOnFakeScreen f({""}, 10, 4);
    f.screen.push_key('q');
    f.ed._overlay_scroll(U"Help", {U"alpha beta"});
    EXPECT_EQ(f.screen.row_trimmed(1), "  a");
    EXPECT_EQ(f.screen.row_trimmed(2), "  b");
}

}  // namespace
