/*
 * Tests how typing, Backspace and Delete change the editor fixture's lines, span lists, page-break
 * marks, cursor and undo stack. Each test loads a document with `load`, places the cursor with
 * `at`, runs one edit, then checks `text()`, `fmt_lines`, `pagebreak_lines`, `cy`/`cx` and
 * `_undo_stack`. Edits that are refused, at a document edge or against a folded heading, must
 * leave the message, the undo stack and `modified` untouched.
 */
#include "fixture.h"

namespace {

using S = SpanList;
using Typing = EditTest;

TEST_F(Typing, TypingIntoAnEmptyDocumentAndUndo) {
    // A message is set first so that the empty `msg()` afterwards shows that typing clears it.
    ed.message = U"old";
    ed.insert_char(U'x');
    EXPECT_EQ(text(), std::vector<std::string>{"x"});
    EXPECT_EQ(std::pair(ed.cy, ed.cx), std::pair(0, 1));
    EXPECT_TRUE(ed.modified);
    EXPECT_EQ(msg(), "");
    EXPECT_EQ(ed._undo_stack.size(), 1u);
    ed.do_undo();
    EXPECT_EQ(text(), std::vector<std::string>{""});
    EXPECT_EQ(std::pair(ed.cy, ed.cx), std::pair(0, 0));
}

TEST_F(Typing, TypingFormatDecidesTheNewCharacter) {
    struct { int col; FormatFlags cur; S after; FormatFlags at_col; } cases[] = {
        {6, FMT_BOLD, {{0, 7, 1}}, 1},  // extends the span it ends
        {3, 0, {{0, 7, 1}}, 1},         // strictly inside: the span stretches
        {0, 0, {{1, 7, 1}}, 0},         // at its first column: stays plain
    };
    // On "abcdef" with span [0,6): at column 6 the span grows to [0,7); at column 3 it also grows
    // to [0,7), and Z takes flag 1 even when `_cur_fmt` is 0; at column 0 the span shifts to [1,7)
    // and Z stays plain.
    for (const auto& c : cases) {
        load(Doc{{"abcdef"}, {{{0, 6, 1}}}, {}});
        at(0, c.col);
        ed._cur_fmt = c.cur;
        ed.insert_char(U'Z');
        EXPECT_EQ(ed.fmt_lines[0], c.after) << c.col;
        EXPECT_EQ(ed._fmt_at(0, c.col), c.at_col);
        EXPECT_EQ(ed._cur_fmt, c.cur);  // typing keeps the typing format
    }
}

TEST_F(Typing, WideAndCombiningCharactersAreOneColumn) {
    load(Doc{{"ab"}, {{{1, 2, 2}}}, {}});
    at(0, 1);
    ed.insert_char(U'\u4e2d');
    ed.insert_char(U'\u0301');
    EXPECT_EQ(ed.cx, 3);
    // Two characters go in at column 1, and each takes one column, so the span on "b" moves from
    // [1,2) to [3,4).
    EXPECT_EQ(ed.fmt_lines[0], (S{{3, 4, 2}}));
}

TEST_F(Typing, BackspaceInsideALine) {
    struct { std::string line; int cx; std::string after; int cx_after; } cases[] = {
        {"- ", 2, "", 0},      // a lone marker goes at once
        {"- ", 1, " ", 0},     // only the hyphen
        {"- a", 2, "-a", 1},   // not a lone marker: only the space
        {"hello", 5, "hell", 4},
    };
    for (const auto& c : cases) {
        load({c.line});
        at(0, c.cx);
        ed.backspace();
        EXPECT_EQ(text()[0], c.after) << c.line << "@" << c.cx;
        EXPECT_EQ(ed.cx, c.cx_after);
        // Each Backspace makes exactly one undo record, and clearing the stack keeps that count at
        // 1 for the next case.
        EXPECT_EQ(ed._undo_stack.size(), 1u);
        ed._undo_stack.clear();
    }
}

TEST_F(Typing, BackspaceJoinMovesSpansAndPageBreaks) {
    // Backspace at (3,0) joins "def" onto "abc". Its span shifts by 3 to [3,6), the mark at 3 goes
    // with the joined line, and the mark at 5 becomes 4. Undo must restore all three.
    load(Doc{{"l0", "l1", "abc", "def", "l4", "l5"}, {{}, {}, {{0, 1, 2}}, {{0, 3, 1}}, {}, {}}, {3, 5}});
    at(3, 0);
    ed.backspace();
    EXPECT_EQ(text(), (std::vector<std::string>{"l0", "l1", "abcdef", "l4", "l5"}));
    EXPECT_EQ(ed.fmt_lines[2], (S{{0, 1, 2}, {3, 6, 1}}));
    EXPECT_EQ(ed.pagebreak_lines, (std::set<int>{4}));
    EXPECT_EQ(std::pair(ed.cy, ed.cx), std::pair(2, 3));
    ed.do_undo();
    EXPECT_EQ(text(), (std::vector<std::string>{"l0", "l1", "abc", "def", "l4", "l5"}));
    EXPECT_EQ(ed.fmt_lines[3], (S{{0, 3, 1}}));
    EXPECT_EQ(ed.pagebreak_lines, (std::set<int>{3, 5}));
    EXPECT_EQ(std::pair(ed.cy, ed.cx), std::pair(3, 0));
}

TEST_F(Typing, DeleteInsideAndAtLineEnd) {
    load(Doc{{"ab", "cd", "ef"}, {}, {1, 2}});
    at(0, 0);
    ed.delete_char();
    EXPECT_EQ(text()[0], "b");
    at(0, 1);
    ed.delete_char();
    EXPECT_EQ(text(), (std::vector<std::string>{"bcd", "ef"}));
    EXPECT_EQ(ed.pagebreak_lines, (std::set<int>{1}));
    EXPECT_EQ(std::pair(ed.cy, ed.cx), std::pair(0, 1));
}

TEST_F(Typing, EdgesOfTheDocumentDoNothing) {
    load({"ab", "cd"});
    ed.message = U"keep";
    at(0, 0);
    ed.backspace();
    at(1, 2);
    ed.delete_char();
    EXPECT_EQ(text(), (std::vector<std::string>{"ab", "cd"}));
    EXPECT_EQ(msg(), "keep");
    EXPECT_TRUE(ed._undo_stack.empty());
    EXPECT_FALSE(ed.modified);
}

TEST_F(Typing, DeleteRefusesToJoinAFoldedHeading) {
    load({"a", "b", "c", "d", "x", "# H", "body"});
    ed._folded_chapters = {5};
    at(4, 1);
    ed.delete_char();
    EXPECT_EQ(msg(), "Chapter is folded \u2014 press ESC # to unfold before editing.");
    EXPECT_EQ(ed.lines.size(), 7u);
    EXPECT_TRUE(ed._undo_stack.empty());
    EXPECT_FALSE(ed.modified);
}

}  // namespace
