/*
 * Tests how the text area draws document lines, rules, formatting, the selection and single
 * characters into the FakeScreen of a LayoutFixture. Each test sets editor fields such as lines,
 * fmt_lines, pagebreak_lines or _sel_anchor. Where a test changes what the line map depends on, it
 * calls _invalidate_map before drawing. It then checks row text, cell attributes and the cursor
 * position. Text starts one cell in from the left edge, and a blank cell stays at each side of a
 * row.
 */
#include "../support/layout_fixture.h"

#include <gtest/gtest.h>

namespace {

// Attribute of the dashes and labels of the end and page-break rules.
const int RULE = color_pair(PAIR_RULE) | ATTR_DIM;

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

}  // namespace

// At 80 columns the end rule is a blank, 71 dashes and " End ── ", and the final blank cell keeps
// the normal attribute.
TEST(TextArea, EndRuleBelowTheLastRow) {
    for (int bars : {0, 2}) {
        LayoutFixture f(24, 80);
        f.set_lines({U""});
        f.ed->_bar_state = bars;
        f.ed->draw();
        // State 0 has a title row and state 2 has none, so text starts on row 1 or on row 0.
        int first = bars == 0 ? 1 : 0;
        EXPECT_EQ(f.screen.row_trimmed(first), "");
        EXPECT_EQ(f.screen.row(first + 1), " " + repeat("─", 71) + " End ── ");
        EXPECT_EQ(f.screen.cell(first + 1, 1).attr, RULE);
        EXPECT_EQ(f.screen.cell(first + 1, 78).attr, RULE);
        EXPECT_EQ(f.screen.cell(first + 1, 79).attr, ATTR_NORMAL);
        for (int y = first + 2; y < 23; ++y) EXPECT_EQ(f.screen.row_trimmed(y), "") << y;
    }
}

// The inner cols - 2 cells hold dashes and then the label, and on a narrow row the label is cut
// from its end; 15 columns leave 13 cells, just " Page Break ─".
TEST(TextArea, RulesAtEveryWidth) {
    struct {
        int cols;
        std::string page, end;
    } cases[] = {
        {80, repeat("─", 64) + " Page Break ──", repeat("─", 71) + " End ──"},
        {15, " Page Break ─", repeat("─", 6) + " End ──"},
        {5, " Pa", " En"},
        {2, "", ""},
    };
    for (const auto& c : cases) {
        LayoutFixture f(6, c.cols);
        f.set_lines({U"a", U"b"});
        f.ed->pagebreak_lines = {1};
        f.ed->_invalidate_map();
        f.ed->draw();
        auto inner = [&](int y) {
            Text t = f.screen.row_text(y);
            // With two columns or fewer there are no inner cells.
            if (c.cols <= 2) return utf8_encode(t.substr(0, 0));
            return utf8_encode(t.substr(1, c.cols - 2));
        };
        EXPECT_EQ(inner(2), c.page) << c.cols;
        EXPECT_EQ(inner(4), c.end) << c.cols;
    }
}

TEST(TextArea, PageBreakRuleOnTheLastTextRowHidesItsRow) {
    LayoutFixture f(5, 20);  // three text rows
    f.set_lines({U"a", U"b", U"c"});
    f.ed->pagebreak_lines = {2};
    f.ed->_invalidate_map();
    f.ed->draw();
    // The three text rows hold a, b and the rule, so line c is pushed out of view.
    EXPECT_EQ(f.screen.row_trimmed(1), " a");
    EXPECT_EQ(f.screen.row_trimmed(2), " b");
    EXPECT_NE(f.screen.row(3).find("Page Break"), std::string::npos);
}

TEST(TextArea, SpansCombineOnTheRightCells) {
    LayoutFixture f;
    f.set_lines({U"abcdefgh"});
    // Spans are half-open [start, end) ranges, so {2, 3} covers only index 2, where its attributes
    // combine with the bold.
    f.ed->fmt_lines[0] = {{0, 6, FMT_BOLD}, {2, 3, FMT_BOLD | FMT_ITALIC}};
    f.ed->draw();
    const int want[] = {ATTR_BOLD, ATTR_BOLD, ATTR_BOLD | ATTR_ITALIC, ATTR_BOLD, ATTR_BOLD, ATTR_BOLD, 0, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(f.screen.cell(1, 1 + i).attr, want[i]) << i;
    EXPECT_EQ(f.screen.row_trimmed(1), " abcdefgh");
}

TEST(TextArea, SelectionIsReverseOnRowTextsOnly) {
    LayoutFixture f;
    f.set_lines({U"zero", U"one", U"twotwo", U"", U"four"});
    f.ed->_sel_anchor = Pos{2, 3};
    f.ed->cy = 4;
    f.ed->cx = 0;
    f.ed->draw();
    for (int x = 1; x <= 6; ++x) EXPECT_EQ(f.screen.cell(3, x).attr, x >= 4 ? ATTR_REVERSE : 0) << x;
    EXPECT_EQ(f.screen.cell(3, 7).attr, 0);  // the cell after the line's end
    for (int x = 0; x < 80; ++x) {
        EXPECT_EQ(f.screen.cell(4, x).attr, 0);
        EXPECT_EQ(f.screen.cell(5, x).attr, 0);
    }
}

TEST(TextArea, SelectedListItemKeepsItsIndentPlain) {
    // The wrapped rows of the list item are indented two cells, and those indent cells stay out of
    // the reverse highlight.
    LayoutFixture f(24, 14);  // text width 12
    f.set_lines({U"- abc defg hij klmno pqrst"});
    f.ed->_sel_anchor = Pos{0, 0};
    f.ed->cx = static_cast<int>(f.ed->lines[0].size());
    f.ed->draw();
    EXPECT_EQ(f.screen.row_trimmed(1), " - abc defg");
    EXPECT_EQ(f.screen.row_trimmed(2), "   hij klmno");
    EXPECT_EQ(f.screen.row_trimmed(3), "   pqrst");
    EXPECT_EQ(f.screen.cell(1, 1).attr, ATTR_REVERSE);
    for (int y : {2, 3}) {
        EXPECT_EQ(f.screen.cell(y, 1).attr, 0);
        EXPECT_EQ(f.screen.cell(y, 2).attr, 0);
        EXPECT_EQ(f.screen.cell(y, 3).attr, ATTR_REVERSE);
    }
}

// A folded chapter heading loses its page-break rule and shows the Folded label, with and without
// typewriter mode.
TEST(TextArea, FoldedHeadingHasNoRule) {
    for (bool typewriter : {false, true}) {
        LayoutFixture f(10, 40);
        f.set_lines({U"intro", U"# One", U"body", U"# Two"});
        f.ed->pagebreak_lines = {1};
        f.ed->_folded_chapters = {1};
        f.ed->_typewriter = typewriter;
        f.ed->_invalidate_map();
        f.ed->cy = 1;
        f.ed->_ensure_cursor_visible();
        f.ed->draw();
        EXPECT_EQ(f.screen.dump().find("Page Break"), std::string::npos);
        EXPECT_NE(f.screen.dump().find("# One" + std::string(5, ' ') + " ── Folded (ESC # to unfold)"),
                  std::string::npos);
    }
}

TEST(TextArea, TypewriterLeavesRowsAboveTheDocumentEmpty) {
    LayoutFixture f(22, 80);  // 20 text rows
    std::vector<Text> doc;
    for (int i = 0; i < 10; ++i) doc.push_back(Text(1, static_cast<char32_t>(U'a' + i)));
    f.set_lines(doc);
    f.ed->_typewriter = true;
    f.ed->cy = 3;
    f.ed->_ensure_cursor_visible();
    f.ed->draw();
    // With cy 3, lines a to d fill rows 16 to 19, and the rows above them stay empty.
    for (int y = 1; y <= 15; ++y) EXPECT_EQ(f.screen.row_trimmed(y), "") << y;
    EXPECT_EQ(f.screen.row_trimmed(16), " a");
    EXPECT_EQ(f.screen.row_trimmed(19), " d");
    EXPECT_EQ(f.screen.cursor_y(), 19);
}

TEST(TextArea, TypewriterDropsARuleAboveAViewTooHigh) {
    LayoutFixture f(12, 80);  // 10 text rows, cursor row on text row 8
    std::vector<Text> doc;
    for (int i = 0; i < 20; ++i) doc.push_back(Text(1, static_cast<char32_t>(U'a' + i)));
    f.set_lines(doc);
    f.ed->pagebreak_lines = {4};
    f.ed->_invalidate_map();
    f.ed->_typewriter = true;
    f.ed->cy = 12;
    f.ed->scroll_y = 4;  // one row too far up, with a rule above it
    f.ed->draw();
    EXPECT_EQ(f.screen.row_trimmed(1), " e");
    EXPECT_EQ(f.screen.row_trimmed(9), " m");
    EXPECT_EQ(f.screen.cursor_y(), 9);
}

// Every character is drawn as itself in the cells the terminal gives it;
// only controls show a substitute, and direction overrides are never sent.
TEST(TextArea, EveryCharacterDrawnAsItselfInItsCells) {
    // Here the tab shows as one blank, NUL, ESC and DEL as their control pictures, U+0085 as
    // U+FFFD, and U+202E not at all.
    LayoutFixture f(24, 40);
    Text line = U"a\tb";
    line += char32_t(0);
    line += U"c\x1b" U"d\x7f" U"e\u0085f\u4e2dg\u0301h\u202ei";
    f.set_lines({line, U"\u0301x", U"\x01\u0301"});
    f.ed->cx = static_cast<int>(line.size());
    f.ed->draw();
    EXPECT_EQ(f.screen.row_trimmed(1), utf8_encode(U" a b\u2400c\u241bd\u2421e\ufffdf\u4e2dg\u0301hi"));
    // The wide character takes cells 12 and 13.
    EXPECT_EQ(f.screen.cell(1, 12).ch, U'\u4e2d');
    EXPECT_TRUE(f.screen.cell(1, 13).second_half);
    EXPECT_EQ(f.screen.cell(1, 14).ch, U'g');
    // The combining accent is kept as a mark on the cell of g, not in a cell of its own.
    EXPECT_EQ(f.screen.marks(1, 14), U"\u0301");
    EXPECT_EQ(f.screen.cell(1, 16).ch, U'i');
    EXPECT_EQ(f.screen.cursor_x(), 17);  // right after the last of 16 cells
    // A mark with nothing to join stands on a space of its own.
    EXPECT_EQ(f.screen.row_trimmed(2), utf8_encode(U"  \u0301x"));
    EXPECT_EQ(f.screen.cell(2, 2).ch, U'x');
    // U+0001 shows as U+2401, and the mark after it stands on its own blank instead of joining the
    // picture.
    EXPECT_EQ(f.screen.row_trimmed(3), utf8_encode(U" \u2401 \u0301"));
}

// Bold and the selection go by characters; a mark always shares its base's
// cell and attributes, and a wide character never crosses the right margin.
TEST(TextArea, AttributesAndMarginByCells) {
    LayoutFixture f(24, 12);  // text width 10
    f.set_lines({U"ab\u4e2d\u6587e\u0301fghij"});
    // Index 2 is 中, so the bold covers both its cells, 3 and 4.
    f.ed->fmt_lines[0] = {{2, 3, FMT_BOLD}};
    f.ed->_sel_anchor = Pos{0, 4};
    f.ed->cx = 5;  // between the e and its accent
    f.ed->draw();
    EXPECT_EQ(f.screen.row_trimmed(1), utf8_encode(U" ab\u4e2d\u6587e\u0301fgh"));
    EXPECT_EQ(f.screen.cell(1, 3).attr, ATTR_BOLD);
    EXPECT_EQ(f.screen.cell(1, 4).attr, ATTR_BOLD);
    EXPECT_EQ(f.screen.cell(1, 5).attr, ATTR_NORMAL);
    EXPECT_EQ(f.screen.cell(1, 7).attr, ATTR_REVERSE);  // the e carries its accent
    EXPECT_EQ(f.screen.marks(1, 7), U"\u0301");
    EXPECT_EQ(f.screen.cell(1, 8).attr, ATTR_NORMAL);
    EXPECT_EQ(f.screen.row_trimmed(2), " ij");
    EXPECT_EQ(f.screen.cursor_x(), 7);  // on the cell of the accent's letter

    // Nine narrow characters fill nine of the ten cells, but 中 needs two, so it wraps to the next
    // row and the last cell stays blank.
    LayoutFixture g(24, 12);
    g.set_lines({U"abcdefghi\u4e2d"});
    g.ed->draw();
    EXPECT_EQ(g.screen.row(1), " abcdefghi  ");
    EXPECT_EQ(g.screen.row_trimmed(2), utf8_encode(U" \u4e2d"));
}

// With one or two rows the text area has no room, so draw() shows none of the text and does not
// throw.
TEST(TextArea, TooSmallAreaDrawsNothing) {
    for (int rows : {1, 2}) {
        LayoutFixture f(rows, 20);
        f.set_lines({U"text"});
        EXPECT_NO_THROW(f.ed->draw());
        EXPECT_EQ(f.screen.dump().find("text"), std::string::npos);
    }
}
