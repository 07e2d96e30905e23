/*
 * Tests deleting and formatting a selection, which runs from _sel_anchor to the cursor in either
 * order. _delete_selection removes the text and trims spans and page breaks.
 * _apply_fmt_to_selection turns one format flag on or off across the range. Each successful call
 * leaves one undo record, clears the anchor and sets modified. The tables check spans, breaks,
 * cursor and message, then undo.
 */
#include "fixture.h"

namespace {

using S = SpanList;
using V = std::vector<std::string>;
using SelectionEdit = EditTest;

// Sets the anchor first and the cursor second, with no ordering. The editor itself must find which
// end comes first.
void select(Editor& ed, int ay, int ax, int cy, int cx) {
    ed._sel_anchor = Pos{ay, ax};
    ed.cy = cy;
    ed.cx = cx;
}

// Neither a missing anchor nor an anchor equal to the cursor edits anything, records history or
// changes the message.
TEST_F(SelectionEdit, NothingSelectedDoesNothing) {
    load({"abc"});
    ed.message = U"keep";
    ed._delete_selection();
    select(ed, 0, 1, 0, 1);
    ed._delete_selection();
    ed._apply_fmt_to_selection(FMT_BOLD);
    EXPECT_EQ(text(), V{"abc"});
    EXPECT_TRUE(ed._undo_stack.empty());
    EXPECT_EQ(msg(), "keep");
    EXPECT_TRUE(ed.fmt_lines[0].empty());
}

TEST_F(SelectionEdit, DeleteTable) {
    // The start line keeps its own page break. Breaks on the other lines through the end line are
    // dropped, and later ones shift up. For example, deleting (1,0)-(3,0) with breaks {1, 2, 4}
    // gives {1, 2}. In the multi-line span case, "ghi" keeps column 1 of its {0, 2} span, shifted
    // to {2, 3}, and it is not merged with {1, 2}.
    struct {
        Doc doc;
        SelectionRange r;
        V lines;
        std::vector<S> fmt;
        std::set<int> pbl;
    } cases[] = {
        {{{"Hello world"}, {{{0, 5, 1}}}, {}}, {0, 2, 0, 8}, {"Herld"}, {{{0, 2, 1}}}, {}},
        {{{"Hello world"}, {{{6, 11, 2}}}, {}}, {0, 0, 0, 6}, {"world"}, {{{0, 5, 2}}}, {}},
        {{{"abcdefg"}, {{{3, 6, 1}}}, {}}, {0, 4, 0, 5}, {"abcdfg"}, {{{3, 5, 1}}}, {}},
        {{{"abcdefg"}, {{{4, 6, 1}}}, {}}, {0, 4, 0, 6}, {"abcdg"}, {{}}, {}},
        {{{"abc", "def", "ghi"}, {{{1, 3, 1}}, {{0, 3, 2}}, {{0, 2, 1}}}, {1, 2}},
         {0, 2, 2, 1}, {"abhi"}, {{{1, 2, 1}, {2, 3, 1}}}, {}},
        {{{"0", "1", "2", "3", "4"}, {}, {1, 2, 4}}, {1, 0, 3, 0}, {"0", "3", "4"}, {{}, {}, {}}, {1, 2}},
        {{{"0", "1", "abc", "de", "4"}, {}, {3, 4}}, {2, 3, 3, 0}, {"0", "1", "abcde", "4"}, {{}, {}, {}, {}}, {3}},
        {{{"ab", "cd", "ef"}, {{{0, 2, 1}}, {}, {{0, 1, 2}}}, {1, 2}}, {0, 0, 2, 2}, {""}, {{}}, {}},
    };
    for (const auto& c : cases) {
        load(c.doc);
        // The anchor gets the end and the cursor the start, so ordering is exercised and the
        // cursor must finish at the start.
        select(ed, c.r.end_line, c.r.end_col, c.r.start_line, c.r.start_col);
        ed.message = U"old";
        ed._delete_selection();
        EXPECT_EQ(text(), c.lines);
        EXPECT_EQ(ed.fmt_lines, c.fmt);
        EXPECT_EQ(ed.pagebreak_lines, c.pbl);
        EXPECT_EQ(std::pair(ed.cy, ed.cx), std::pair(c.r.start_line, c.r.start_col));
        EXPECT_FALSE(ed._sel_anchor);
        EXPECT_TRUE(ed.modified);
        // The old message is cleared on success.
        EXPECT_EQ(msg(), "");
        ed.do_undo();
        EXPECT_EQ(text(), c.doc.lines);
        EXPECT_EQ(ed.pagebreak_lines, c.doc.pbl);
    }
}

// Headings 4, 5 and 6 lie on selected lines and are unfolded, even though " six" survives as text.
// Heading 8 moves up by the two removed lines to 6.
TEST_F(SelectionEdit, DeletingUnfoldsHeadingsOnSelectedLinesAndMovesTheOthers) {
    load({"0", "1", "2", "3", "# four", "# five", "# six", "7", "# eight"});
    ed._folded_chapters = {4, 5, 6, 8};
    select(ed, 4, 0, 6, 1);
    ed._delete_selection();
    EXPECT_EQ(text(), (V{"0", "1", "2", "3", " six", "7", "# eight"}));
    EXPECT_EQ(ed._folded_chapters, (std::set<int>{6}));  // still names "# eight"
}

// An anchor past the document is clamped to the end of the last line. Anchor (7,30) on
// "abc","defg" deletes everything after "a", and (1,40) on "de" formats up to column 2.
TEST_F(SelectionEdit, AnchorPastTheEndIsClamped) {
    load({"abc", "defg"});
    at(0, 1);
    ed._sel_anchor = Pos{7, 30};
    ed._delete_selection();
    EXPECT_EQ(text(), V{"a"});
    load({"abc", "de"});
    at(0, 1);
    ed._sel_anchor = Pos{1, 40};
    ed._apply_fmt_to_selection(FMT_ITALIC);
    EXPECT_EQ(ed.fmt_lines, (std::vector<S>{{{1, 3, 2}}, {{0, 2, 2}}}));
}

TEST_F(SelectionEdit, BoldAndItalicTable) {
    // Flags 1 and 2 are bold and italic. If every selected character already has the flag, it is
    // removed; otherwise it is added. For example, bold 0..11 with 2..5 selected turns off,
    // leaving {0,2} and {5,11}. Overlaps come out as split pieces with OR'd flags, and touching
    // equal spans join, as {0,3,1},{3,5,1} under italic gives {0,5,3}. A selection holding only a
    // line break changes no span.
    struct {
        Doc doc;
        SelectionRange r;
        FormatFlags bit;
        std::vector<S> after;
        std::string message;
    } cases[] = {
        {{{"hello world"}, {}, {}}, {0, 0, 0, 5}, FMT_BOLD, {{{0, 5, 1}}}, "Bold on on selection"},
        {{{"hello world"}, {{{0, 11, 1}}}, {}}, {0, 2, 0, 5}, FMT_BOLD, {{{0, 2, 1}, {5, 11, 1}}},
         "Bold off on selection"},
        {{{"hello world"}, {{{0, 11, 1}}}, {}}, {0, 2, 0, 5}, FMT_ITALIC, {{{0, 2, 1}, {2, 5, 3}, {5, 11, 1}}},
         "Italic on on selection"},
        {{{"abcdefg"}, {{{0, 7, 1}, {2, 3, 2}}}, {}}, {0, 0, 0, 4}, FMT_ITALIC, {{{0, 4, 3}, {4, 7, 1}}},
         "Italic on on selection"},
        {{{"abcdefg"}, {{{0, 7, 1}, {2, 3, 2}}}, {}}, {0, 2, 0, 3}, FMT_ITALIC, {{{0, 7, 1}}},
         "Italic off on selection"},
        {{{"abcdef"}, {{{0, 3, 1}}}, {}}, {0, 0, 0, 6}, FMT_BOLD, {{{0, 6, 1}}}, "Bold on on selection"},
        {{{"abc", "de"}, {{}, {{0, 2, 2}}}, {}}, {0, 1, 1, 1}, FMT_BOLD, {{{1, 3, 1}}, {{0, 1, 3}, {1, 2, 2}}},
         "Bold on on selection"},
        {{{"abc", "de"}, {{{0, 1, 1}}, {}}, {}}, {0, 3, 1, 0}, FMT_BOLD, {{{0, 1, 1}}, {}},  // only a line break
         "Bold off on selection"},
        {{{"abc", "", "de"}, {}, {}}, {0, 0, 2, 1}, FMT_BOLD, {{{0, 3, 1}}, {}, {{0, 1, 1}}}, "Bold on on selection"},
        {{{"abcde"}, {{{0, 3, 1}, {3, 5, 1}}}, {}}, {0, 0, 0, 5}, FMT_ITALIC, {{{0, 5, 3}}},
         "Italic on on selection"},
    };
    for (const auto& c : cases) {
        load(c.doc);
        auto before = ed.fmt_lines;
        select(ed, c.r.start_line, c.r.start_col, c.r.end_line, c.r.end_col);
        ed._apply_fmt_to_selection(c.bit);
        EXPECT_EQ(ed.fmt_lines, c.after) << c.message;
        EXPECT_EQ(msg(), c.message);
        EXPECT_FALSE(ed._sel_anchor);
        EXPECT_TRUE(ed.modified);
        // The cursor stays at the selection's end.
        EXPECT_EQ(std::pair(ed.cy, ed.cx), std::pair(c.r.end_line, c.r.end_col));
        EXPECT_EQ(ed._undo_stack.size(), 1u);
        ed.do_undo();
        EXPECT_EQ(ed.fmt_lines, before);
        // The history is cleared so the next case's record count starts from empty.
        ed._undo_stack.clear();
        ed._redo_stack.clear();
    }
}

}  // namespace
