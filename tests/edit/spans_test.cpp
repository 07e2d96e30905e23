/*
 * Tests per-line format spans, each {start, end, flags} covering the half-open columns [start,
 * end) with flags 1 bold and 2 italic. The tests cover reading the format at a column, the typing
 * format, how typing, deleting, splitting and joining shift spans, and the static helpers that
 * normalize a span list or cut a column range from it. Most cases use one line of 'x' built by
 * one_line.
 */
#include "fixture.h"

namespace {

using S = SpanList;

class Spans : public EditTest {
protected:
    // Loads one line of len 'x' characters with the given spans and no page breaks.
    void one_line(int len, S spans) { load(Doc{{std::string(len, 'x')}, {std::move(spans)}, {}}); }
};

TEST_F(Spans, FormatAtIsTheOrOfCoveringSpans) {
    // Columns 0..3 are bold and columns 2..5 are italic, so column 3 reads 3 and column 6, past
    // both ends, reads 0. A line outside the document reads 0.
    one_line(8, {{0, 4, 1}, {2, 6, 2}});
    struct { int col; FormatFlags want; } cases[] = {{0, 1}, {3, 3}, {5, 2}, {6, 0}};
    for (auto c : cases) EXPECT_EQ(ed._fmt_at(0, c.col), c.want) << c.col;
    EXPECT_EQ(ed._fmt_at(7, 0), 0);
    EXPECT_EQ(ed._fmt_at(-1, 0), 0);
}

TEST_F(Spans, SyncTakesTheCharacterBeforeTheCursor) {
    // The typing format is read from the character left of the cursor, or from column 0 when the
    // cursor is there. _cur_fmt starts at 3 so that each case shows it being overwritten.
    struct { S spans; int cx; FormatFlags want; } cases[] = {
        {{{0, 6, 1}}, 0, 1},  // column 0 reads the first character
        {{{0, 6, 1}}, 6, 1},  // just after the bold word
        {{{0, 6, 1}}, 7, 0},
        {{}, 0, 0},
    };
    for (const auto& c : cases) {
        one_line(8, c.spans);
        at(0, c.cx);
        ed._cur_fmt = 3;
        ed._sync_cur_fmt();
        EXPECT_EQ(ed._cur_fmt, c.want) << c.cx;
    }
}

// Typing one character at col with the typing format fmt.
TEST_F(Spans, InsertCharTable) {
    // A span grows by one when the insert is strictly inside it, or at its edge when the typing
    // format has its flags. Otherwise a span at or after the column just shifts. For example,
    // {0,6,1} at 0 with format 0 becomes {1,7,1}. Flags the covering span lacks are added as a
    // one-character span: format 2 at 2 adds {2,3,2}.
    struct { S before; int col; FormatFlags fmt; S after; } cases[] = {
        {{{0, 6, 1}}, 2, 0, {{0, 7, 1}}},
        {{{0, 6, 1}}, 6, 0, {{0, 6, 1}}},
        {{{0, 6, 1}}, 0, 0, {{1, 7, 1}}},
        {{{0, 6, 1}}, 6, 1, {{0, 7, 1}}},
        {{{0, 6, 1}}, 0, 1, {{0, 7, 1}}},
        {{{0, 6, 1}}, 2, 2, {{0, 7, 1}, {2, 3, 2}}},
        {{{0, 6, 1}}, 2, 3, {{0, 7, 1}, {2, 3, 3}}},
        {{{0, 7, 1}, {2, 3, 3}}, 3, 3, {{0, 8, 1}, {2, 4, 3}}},
        {{{0, 3, 1}, {2, 4, 2}, {3, 5, 1}}, 10, 1, {{0, 3, 1}, {2, 4, 2}, {3, 5, 1}, {10, 11, 1}}},
        {{{0, 3, 1}, {3, 5, 1}}, 8, 1, {{0, 5, 1}, {8, 9, 1}}},
        {{{0, 3, 1}, {3, 5, 1}}, 1, 0, {{0, 4, 1}, {4, 6, 1}}},
    };
    for (const auto& c : cases) {
        one_line(12, c.before);
        at(0, c.col);
        ed._cur_fmt = c.fmt;
        ed.insert_char(U'y');
        EXPECT_EQ(ed.fmt_lines[0], c.after) << "col " << c.col << " fmt " << c.fmt;
    }
}

// The character at col removed, by Delete before it or Backspace after it.
TEST_F(Spans, DeleteCharTable) {
    // A span holding the removed column shrinks by one and spans after it shift left. A span left
    // empty disappears. Deleting at 6 leaves {0,6} alone. Backspace one column to the right must
    // give the same result as Delete.
    struct { S before; int col; S after; } cases[] = {
        {{{0, 6, 1}}, 2, {{0, 5, 1}}},
        {{{0, 6, 1}}, 5, {{0, 5, 1}}},
        {{{0, 6, 1}}, 6, {{0, 6, 1}}},
        {{{1, 4, 2}}, 0, {{0, 3, 2}}},
        {{{3, 4, 1}}, 3, {}},
        {{{0, 2, 1}, {3, 5, 1}}, 2, {{0, 2, 1}, {2, 4, 1}}},  // touching now, not merged
    };
    for (const auto& c : cases) {
        for (bool del : {true, false}) {
            one_line(8, c.before);
            if (del) {
                at(0, c.col);
                ed.delete_char();
            } else {
                at(0, c.col + 1);
                ed.backspace();
            }
            EXPECT_EQ(ed.fmt_lines[0], c.after) << c.col << (del ? " Delete" : " Backspace");
        }
    }
}

TEST_F(Spans, SplitTable) {
    // Left spans are clipped at col and right spans shifted down by col, so {4,6,2} split at 2
    // gives right {2,4,2}. The line's own spans must stay unchanged.
    struct { S before; int col; S left, right; } cases[] = {
        {{{0, 6, 1}}, 2, {{0, 2, 1}}, {{0, 4, 1}}},
        {{{0, 6, 1}}, 0, {}, {{0, 6, 1}}},
        {{{0, 6, 1}}, 6, {{0, 6, 1}}, {}},
        {{{4, 6, 2}}, 2, {}, {{2, 4, 2}}},
    };
    for (const auto& c : cases) {
        one_line(8, c.before);
        auto [l, r] = ed._fmt_split_line(0, c.col);
        EXPECT_EQ(l, c.left) << c.col;
        EXPECT_EQ(r, c.right) << c.col;
        EXPECT_EQ(ed.fmt_lines[0], c.before);
    }
}

// Delete at the end of "abc" appends "de" and its span shifted by 3. The touching bold spans stay
// separate.
TEST_F(Spans, JoinAppendsShiftedSpansWithoutMerging) {
    load(Doc{{"abc", "de"}, {{{0, 3, 1}}, {{0, 2, 1}}}, {}});
    at(0, 3);
    ed.delete_char();
    EXPECT_EQ(ed.fmt_lines[0], (S{{0, 3, 1}, {3, 5, 1}}));
    EXPECT_EQ(ed.fmt_lines.size(), 1u);
}

TEST(MergeSpans, Table) {
    // Normalizing splits overlaps into pieces with OR'd flags, sorts spans, joins touching or
    // duplicate spans with equal flags, and drops empty or zero-flag spans. Touching spans with
    // different flags stay apart.
    struct { S in, out; } cases[] = {
        {{}, {}},
        {{{0, 6, 1}, {2, 3, 3}}, {{0, 2, 1}, {2, 3, 3}, {3, 6, 1}}},
        {{{0, 6, 1}, {2, 3, 2}}, {{0, 2, 1}, {2, 3, 3}, {3, 6, 1}}},
        {{{0, 4, 1}, {2, 6, 2}}, {{0, 2, 1}, {2, 4, 3}, {4, 6, 2}}},
        {{{0, 3, 1}, {3, 5, 1}}, {{0, 5, 1}}},
        {{{3, 5, 2}, {0, 3, 2}}, {{0, 5, 2}}},
        {{{0, 2, 1}, {4, 6, 1}}, {{0, 2, 1}, {4, 6, 1}}},
        {{{0, 4, 1}, {0, 4, 1}}, {{0, 4, 1}}},
        {{{0, 4, 1}, {2, 2, 2}}, {{0, 4, 1}}},
        {{{2, 2, 1}}, {}},
        {{{0, 4, 0}}, {}},
        {{{0, 2, 1}, {2, 4, 2}}, {{0, 2, 1}, {2, 4, 2}}},
    };
    for (const auto& c : cases) EXPECT_EQ(Editor::_merge_spans(c.in), c.out);
}

TEST(RemoveRange, Table) {
    // Columns [a, b) are cut out, and what lies after b shifts left by b - a. For example, {5,9,2}
    // minus 3..7 keeps 7..9, which becomes {3,5,2}. When a equals b, the list comes back as given,
    // unsorted and unmerged.
    struct { S in; int a, b; S out; } cases[] = {
        {{{0, 5, 1}}, 2, 8, {{0, 2, 1}}},
        {{{6, 11, 2}}, 0, 6, {{0, 5, 2}}},
        {{{3, 6, 1}}, 4, 5, {{3, 5, 1}}},
        {{{4, 6, 1}}, 4, 6, {}},
        {{{2, 9, 1}}, 4, 6, {{2, 7, 1}}},
        {{{5, 9, 2}}, 3, 7, {{3, 5, 2}}},
        {{{1, 3, 1}, {0, 2, 2}}, 2, 2, {{1, 3, 1}, {0, 2, 2}}},
        {{}, 0, 4, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Editor::_fmt_remove_range(c.in, c.a, c.b), c.out) << c.a << "," << c.b;
}

// Either a page break or any span counts as formatting.
TEST_F(Spans, HasFormatting) {
    load(Doc{{"a", "b"}, {}, {1}});
    EXPECT_TRUE(ed._has_formatting());
    load(Doc{{"a", "b"}, {{}, {{0, 1, 2}}}, {}});
    EXPECT_TRUE(ed._has_formatting());
    load(Doc{{"a", "b"}, {}, {}});
    EXPECT_FALSE(ed._has_formatting());
}

}  // namespace
