/*
 * Tests the line-level commands: Enter with list continuation, span splitting and page-break
 * shifting, deleting a whole line, and inserting a page break. Most cases load a document, place
 * the cursor with at(), run one command, check the text, page breaks and cursor, then undo (and,
 * for page breaks, redo).
 */
#include "fixture.h"

namespace {

using S = SpanList;
using Lines = EditTest;
using V = std::vector<std::string>;

TEST_F(Lines, EnterContinuesLists) {
    // Continuation happens only when the hyphen is at column 0 and something lies left of the
    // cursor. For example, "- item" at 1 splits into "-" and " item", the second line gets "- " in
    // front as "-  item", and the cursor lands just after that marker at 2. The indented " - item"
    // and "plain" just split, and the cursor goes to 0.
    struct { std::string line; int cx; V after; int cx_after; } cases[] = {
        {"- item", 6, {"- item", "- "}, 2},
        {"- ", 2, {"- ", "- "}, 2},          // Enter never ends a list
        {"-", 1, {"-", "- "}, 2},
        {"- item", 1, {"-", "-  item"}, 2},  // between hyphen and space
        {"- item", 0, {"", "- item"}, 0},    // nothing left of the cursor
        {" - item", 7, {" - item", ""}, 0},
        {"plain", 2, {"pl", "ain"}, 0},
    };
    for (const auto& c : cases) {
        load({c.line});
        at(0, c.cx);
        ed.insert_newline();
        EXPECT_EQ(text(), c.after) << c.line << "@" << c.cx;
        EXPECT_EQ(std::pair(ed.cy, ed.cx), std::pair(1, c.cx_after));
        ed.do_undo();  // one step takes back split and marker
        EXPECT_EQ(text(), V{c.line});
    }
}

TEST_F(Lines, EnterSplitsSpansAndMovesPageBreaks) {
    load(Doc{{"0", "1", "2", "3", "4", "bold text", "6"}, {{}, {}, {}, {}, {}, {{0, 9, 1}}, {}}, {5, 6}});
    at(5, 0);
    ed.insert_newline();
    EXPECT_EQ(ed.pagebreak_lines, (std::set<int>{5, 7}));
    EXPECT_EQ(text()[5], "");
    EXPECT_EQ(ed.fmt_lines[6], (S{{0, 9, 1}}));
    at(6, 9);
    ed.insert_newline();
    EXPECT_TRUE(ed.fmt_lines[7].empty());
    EXPECT_EQ(ed.fmt_lines[6], (S{{0, 9, 1}}));
    EXPECT_EQ(ed.pagebreak_lines, (std::set<int>{5, 8}));
}

TEST_F(Lines, ListMarkerStaysPlainAndShiftsSpans) {
    // The right half "bc" keeps its bold shifted by the two-column "- " marker, so {0, 2} becomes
    // {2, 4}, and the marker itself carries no span.
    load(Doc{{"- abc"}, {{{2, 5, 1}}}, {}});
    at(0, 3);
    ed.insert_newline();
    EXPECT_EQ(text(), (V{"- a", "- bc"}));
    EXPECT_EQ(ed.fmt_lines[0], (S{{2, 3, 1}}));
    EXPECT_EQ(ed.fmt_lines[1], (S{{2, 4, 1}}));
}

TEST_F(Lines, DeleteLine) {
    // The cursor starts at column 1 and ends at column 0. Deleting the last line moves the cursor
    // up and drops that line's break. Later breaks shift up by one. The only line is left as one
    // empty line.
    struct { V lines; std::set<int> pbl; int cy; V after; std::set<int> pbl_after; int cy_after; } cases[] = {
        {{"only"}, {}, 0, {""}, {}, 0},
        {{"a", "b", "c"}, {1, 2}, 1, {"a", "c"}, {1}, 1},  // the next line keeps only its own break
        {{"a", "b", "c"}, {2}, 2, {"a", "b"}, {}, 1},
        {{"a", "b", "c"}, {1}, 0, {"b", "c"}, {0}, 0},
    };
    for (const auto& c : cases) {
        load(Doc{c.lines, {}, c.pbl});
        at(c.cy, 1);
        ed.delete_line();
        EXPECT_EQ(text(), c.after);
        EXPECT_EQ(ed.pagebreak_lines, c.pbl_after);
        EXPECT_EQ(std::pair(ed.cy, ed.cx), std::pair(c.cy_after, 0));
        ed.do_undo();
        EXPECT_EQ(text(), c.lines);
        EXPECT_EQ(ed.pagebreak_lines, c.pbl);
        EXPECT_EQ(std::pair(ed.cy, ed.cx), std::pair(c.cy, 1));
    }
}

// Folding heading 0 makes the command refuse with a message and leave no undo record.
TEST_F(Lines, DeleteLineOnAFoldedHeadingIsRefused) {
    load({"# A", "body"});
    ed._folded_chapters = {0};
    ed.delete_line();
    EXPECT_EQ(msg(), "Chapter is folded \u2014 press ESC # to unfold before editing.");
    EXPECT_EQ(ed.lines.size(), 2u);
    EXPECT_TRUE(ed._undo_stack.empty());
}

TEST_F(Lines, PageBreakCases) {
    // At column 0 of a line other than 0, that line takes the break and the cursor moves to the
    // next line, with a new empty line added after the last line. Anywhere else the line splits
    // and the new line takes the break. For example, "bc" at 1 gives "b" and "c", with the break
    // on 2 and the old break 2 shifted to 3.
    struct { V lines; std::set<int> pbl; int cy, cx; V after; std::set<int> pbl_after; int cy_after; } cases[] = {
        {{"a", "bc", "d"}, {}, 1, 0, {"a", "bc", "d"}, {1}, 2},
        {{"a", "bc", "d"}, {1}, 1, 0, {"a", "bc", "d"}, {1}, 2},  // already marked
        {{"a", "bc"}, {}, 1, 0, {"a", "bc", ""}, {1}, 2},        // last line
        {{"a", "bc", "d"}, {2}, 1, 1, {"a", "b", "c", "d"}, {2, 3}, 2},
        {{"ab"}, {}, 0, 0, {"", "ab"}, {1}, 1},  // never before line 0
        {{"- ab"}, {}, 0, 4, {"- ab", ""}, {1}, 1},  // no list continuation
    };
    for (const auto& c : cases) {
        load(Doc{c.lines, {}, c.pbl});
        at(c.cy, c.cx);
        ed.insert_pagebreak();
        EXPECT_EQ(text(), c.after);
        EXPECT_EQ(ed.pagebreak_lines, c.pbl_after);
        EXPECT_EQ(std::pair(ed.cy, ed.cx), std::pair(c.cy_after, 0));
        EXPECT_EQ(msg(), "Page break added (ODT only)");
        EXPECT_TRUE(ed.modified);
        ed.do_undo();
        EXPECT_EQ(text(), c.lines);
        EXPECT_EQ(ed.pagebreak_lines, c.pbl);
        EXPECT_EQ(std::pair(ed.cy, ed.cx), std::pair(c.cy, c.cx));
        ed.do_redo();
        EXPECT_EQ(text(), c.after);
        EXPECT_EQ(ed.pagebreak_lines, c.pbl_after);
    }
}

}  // namespace
