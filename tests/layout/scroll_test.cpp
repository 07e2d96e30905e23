/*
 * Tests how the editor maps a cursor position to a screen row and cell, and how it scrolls so that
 * row stays on screen. Tests run _logical_to_screen_row on a hand-written map. Others set cy and
 * cx, call _ensure_cursor_visible and _place_cursor, and then read the fake screen's cursor and
 * rows after draw. Page-break rules, folded chapters, typewriter mode, the bar state, and wide or
 * combining characters each change where the cursor lands.
 */
#include "../support/layout_fixture.h"

#include <gtest/gtest.h>

namespace {

// A document of n one-row lines on a screen with both bars, so edit_rows is rows - 2.
void short_lines(LayoutFixture& f, int n) {
    std::vector<Text> doc;
    // "line" fits in one row at any width used here, so line and row indices match unless rules or
    // folds intervene.
    for (int i = 0; i < n; ++i) doc.push_back(U"line");
    f.set_lines(doc);
}

}  // namespace

TEST(RowLookup, FindsTheRowOfAPosition) {
    std::vector<ScreenRow> sm = {{0, 0, 6, false}, {0, 7, 5, false}, {1, 0, 10, false}, {1, 10, 3, false},
                                 {4, 0, 1, true}, {5, 0, 2, false}};
    struct {
        int ly, cx, want;
    } cases[] = {
        {0, 6, 0},   // on the space dropped at the soft break
        {0, 7, 1},   // start of the continuation row
        {0, 99, 1},  // past the end of the line
        {1, 10, 3},  // hard break
        {2, 0, 3},   // hidden line: the row before where its rows would be
        {4, 3, 4},   // folded heading
        {9, 0, 5},   // beyond the last line
    };
    for (auto c : cases) EXPECT_EQ(Editor::_logical_to_screen_row(c.ly, c.cx, sm), c.want) << c.ly << "," << c.cx;
    // An empty map places every position on row 0.
    EXPECT_EQ(Editor::_logical_to_screen_row(3, 0, {}), 0);
}

TEST(Scrolling, NormalModeMovesOnlyWhenNeeded) {
    LayoutFixture f(12, 80);  // 10 text rows
    short_lines(f, 30);
    struct {
        int cy, want;
    } steps[] = {{9, 0}, {10, 1}, {29, 21}, {3, 3}, {5, 3}, {5, 3}};
    for (auto s : steps) {
        f.ed->cy = s.cy;
        f.ed->_ensure_cursor_visible();
        EXPECT_EQ(f.ed->scroll_y, s.want) << "cursor on row " << s.cy;
    }
}

TEST(Scrolling, PageBreakRulesTakeRows) {
    LayoutFixture f(12, 80);
    short_lines(f, 30);
    f.ed->pagebreak_lines = {5};
    f.ed->_invalidate_map();
    f.ed->cy = 9;
    f.ed->_ensure_cursor_visible();
    EXPECT_EQ(f.ed->scroll_y, 1);
    // Scrolling up onto the row with the rule makes it the top row.
    f.ed->scroll_y = 8;
    f.ed->cy = 5;
    f.ed->_ensure_cursor_visible();
    EXPECT_EQ(f.ed->scroll_y, 5);
    f.ed->draw();
    EXPECT_NE(f.screen.row(1).find("Page Break"), std::string::npos);
    EXPECT_EQ(f.screen.cursor_y(), 2);
}

TEST(Scrolling, TypewriterHoldsTheCursorRow) {
    LayoutFixture f(22, 80);  // 20 text rows: the cursor row is text row 18
    short_lines(f, 60);
    f.ed->_typewriter = true;
    for (int cy : {0, 18}) {
        f.ed->cy = cy;
        f.ed->_ensure_cursor_visible();
        EXPECT_EQ(f.ed->scroll_y, 0);
    }
    f.ed->cy = 30;
    f.ed->_ensure_cursor_visible();
    EXPECT_EQ(f.ed->scroll_y, 12);
    for (int cy : {3, 30, 59}) {
        f.ed->cy = cy;
        f.ed->_ensure_cursor_visible();
        f.ed->draw();
        EXPECT_EQ(f.screen.cursor_y(), 19) << cy;
        // The cursor line stays on screen row 19, the title bar plus text row 18, even near the
        // start and end of the document. Text starts at column 1, hence the leading space.
        EXPECT_EQ(f.screen.row_trimmed(19), " line");
    }
}

TEST(Scrolling, ViewLeftPastAShrunkenMapIsRepaired) {
    LayoutFixture f(12, 80);
    short_lines(f, 5);
    f.ed->scroll_y = 40;
    f.ed->cy = 4;
    f.ed->_ensure_cursor_visible();
    // A view beyond a 5-row map is pulled back to the cursor's row, making it the top row.
    EXPECT_EQ(f.ed->scroll_y, 4);
}

TEST(CursorPlacement, CellOfTheCursor) {
    struct Case {
        const char* name;
        std::vector<Text> doc;
        int cy, cx, bar_state, want_y, want_x;
    };
    // At 80 columns the text area is 78 cells, starting at screen column 1.
    const Text full(78, U'x');
    const std::vector<Case> cases = {
        {"origin", {U"abc"}, 0, 0, 0, 1, 1},
        {"no title bar", {U"abc"}, 0, 0, 1, 0, 1},
        {"no bars", {U"abc"}, 0, 0, 2, 0, 1},
        {"line filling the width, at its end", {full}, 0, 78, 0, 1, 79},
        {"hard break, start of second row", {full + U"yy"}, 0, 78, 0, 2, 1},
        {"on the dropped space", {U"aaaa bbbb"}, 0, 4, 0, 1, 5},
        {"list continuation", {U"- " + Text(76, U'a') + U" " + Text(10, U'b')}, 0, 79, 0, 2, 3},
        {"list end after a full continuation row", {U"- " + Text(76, U'a') + U" " + Text(76, U'b')}, 0, 155, 0, 2, 79},
        {"short list item", {U"- item"}, 0, 6, 0, 1, 7},
    };
    // Bar state 0 puts text on screen row 1 and states 1 and 2 on row 0. A cursor after a line
    // that exactly fills the row stays at column 79 instead of moving down. List continuation rows
    // start 2 cells in, at column 3.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutFixture f(24, 80);
        f.set_lines(c.doc);
        f.ed->_bar_state = c.bar_state;
        f.ed->cy = c.cy;
        f.ed->cx = c.cx;
        f.ed->_ensure_cursor_visible();
        f.screen.move(0, 0);
        f.ed->_place_cursor();
        EXPECT_EQ(f.screen.cursor_y(), c.want_y);
        EXPECT_EQ(f.screen.cursor_x(), c.want_x);
    }
}

// The cursor stands on the cell of its character: wide characters count two
// cells, a combining mark stands on its letter's cell.
TEST(CursorPlacement, CellOfTheCursorByCells) {
    struct Case {
        const char* name;
        Text line;
        int cx, want_y, want_x;
    };
    Text cjk39;
    for (int i = 0; i < 39; ++i) cjk39 += U'中';
    // Traced at 78 cells: "a" plus 38 ideographs fill 77 cells, so the 39th would cross the margin
    // and wraps. Before index 38 lie 1 + 37*2 = 75 cells, which gives column 76.
    const std::vector<Case> cases = {
        {"after two ideographs", U"中文", 2, 1, 5},
        {"on the second ideograph", U"中文", 1, 1, 3},
        {"after an accented letter", U"Cafe\u0301", 5, 1, 5},
        {"on the accent: its letter's cell", U"Cafe\u0301", 4, 1, 4},
        {"after an emoji", U"\U0001F600x", 1, 1, 3},
        {"zero-width space", U"a\u200bb", 2, 1, 2},
        {"a mark at the line start has a cell", U"\u0301x", 1, 1, 2},
        {"ideographs fill the row exactly", cjk39 + U"文", 39, 2, 1},
        {"an ideograph that would cross the margin wraps", U"a" + cjk39, 39, 2, 1},
        {"last ideograph of the first row", U"a" + cjk39, 38, 1, 76},
        {"list continuation", U"- " + Text(76, U'a') + U" 中文", 80, 2, 5},
        {"hindi", U"हिन्दी", 6, 1, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutFixture f(24, 80);
        f.set_lines({c.line});
        f.ed->cx = c.cx;
        f.ed->_ensure_cursor_visible();
        f.screen.move(0, 0);
        f.ed->_place_cursor();
        EXPECT_EQ(f.screen.cursor_y(), c.want_y);
        EXPECT_EQ(f.screen.cursor_x(), c.want_x);
    }
}

TEST(CursorPlacement, CountsRulesAndFoldsAndStaysInside) {
    LayoutFixture f(24, 80);
    f.set_lines({U"a", U"b", U"c", U"d", U"e"});
    f.ed->pagebreak_lines = {1, 3};
    f.ed->_invalidate_map();
    f.ed->scroll_y = 1;
    f.ed->cy = 4;
    f.ed->_place_cursor();
    EXPECT_EQ(f.screen.cursor_y(), 1 + 5);  // three rows plus two rules below the top

    f.set_lines({U"# Head", U"hidden text here", U"more"});
    f.ed->_folded_chapters = {0};
    f.ed->_invalidate_map();
    f.ed->cy = 1;
    f.ed->cx = 5;
    f.ed->_place_cursor();
    // A cursor on a hidden line lands on its folded heading's row, keeping its column count cx +
    // 1.
    EXPECT_EQ(f.screen.cursor_y(), 1);
    EXPECT_EQ(f.screen.cursor_x(), 6);

    // A one-column screen: the cursor is never moved.
    FakeScreen narrow(5, 1);
    Editor e(&narrow, std::nullopt);
    narrow.move(3, 0);
    e._place_cursor();
    EXPECT_EQ(narrow.cursor_y(), 3);
}
