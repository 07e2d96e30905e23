/*
 * Tests Editor::_chunks_for_line, which splits one line into row chunks (start index and length)
 * for a width in cells. Table cases fix the rules for soft breaks at spaces, hard breaks inside
 * words, and list items whose later rows lose two cells to the hanging indent. They also fix cell
 * widths for wide, combining and zero-width characters. A random test checks the chunk invariants
 * on 4000 generated lines.
 */
#include "core/editor.h"
#include "layout/cells.h"

#include <gtest/gtest.h>

namespace {

// Cycles through the alphabet from `first`, so the letters repeat after 26.
Text letters(int n, char32_t first = U'a') {
    Text t;
    for (int i = 0; i < n; ++i) t += static_cast<char32_t>(first + i % 26);
    return t;
}

struct ChunkCase {
    const char* name;
    Text line;
    int width;
    std::vector<std::pair<int, Text>> rows;  // start column, row text
};

// The chunks of c.line at c.width: their start columns and row texts (the
// stretch of the line at the start column, marker included).
void expect_rows(const ChunkCase& c) {
    SCOPED_TRACE(c.name);
    // The row text is the line's own substring, so a dropped break space never appears in any row.
    auto chunks = Editor::_chunks_for_line(c.line, c.width);
    ASSERT_EQ(chunks.size(), c.rows.size());
    for (size_t i = 0; i < chunks.size(); ++i) {
        EXPECT_EQ(chunks[i].start, c.rows[i].first) << "row " << i;
        EXPECT_EQ(c.line.substr(chunks[i].start, chunks[i].length), c.rows[i].second) << "row " << i;
    }
}

}  // namespace

TEST(Wrap, ChunksFollowTheWrapRules) {
    const Text l15 = letters(15);
    const Text l16 = letters(16);
    // Traces at width 10: "abcd  efghijkl" keeps one space on row 0, drops the next, and resumes
    // at 6. Ten letters plus a space drop that space and leave an empty row at 11, while nine
    // letters plus a space fit exactly. Five spaces at width 2 give rows at 0 and 3, with index 2
    // dropped. For "- " with 16 letters at width 8, the later rows hold 8 - 2 = 6 letters. "- "
    // alone is not a list item.
    const std::vector<ChunkCase> cases = {
        {"soft break", U"abc defgh ijklm", 10, {{0, U"abc defgh"}, {10, U"ijklm"}}},
        {"hard break", l15, 10, {{0, l15.substr(0, 10)}, {10, l15.substr(10)}}},
        {"hard breaks to a short last row", U"abcdefg", 3, {{0, U"abc"}, {3, U"def"}, {6, U"g"}}},
        {"space at width", letters(10) + U" xyz", 10, {{0, letters(10)}, {11, U"xyz"}}},
        {"leading space never breaks", U" " + letters(12), 10,
         {{0, U" " + letters(9)}, {10, letters(12).substr(9)}}},
        {"run of spaces loses one", U"abcd  efghijkl", 10, {{0, U"abcd "}, {6, U"efghijkl"}}},
        {"trailing space after width", letters(10) + U" ", 10, {{0, letters(10)}, {11, U""}}},
        {"exactly width with trailing space", letters(9) + U" ", 10, {{0, letters(9) + U" "}}},
        {"empty", U"", 7, {{0, U""}}},
        {"empty, narrower", U"", 5, {{0, U""}}},
        {"spaces only", U"     ", 2, {{0, U"  "}, {3, U"  "}}},
        {"list item soft", U"- abc defg hij klmno pqrst", 12,
         {{0, U"- abc defg"}, {11, U"hij klmno"}, {21, U"pqrst"}}},
        {"list item hard", U"- " + l16, 8,
         {{0, U"- " + l16.substr(0, 6)}, {8, l16.substr(6, 6)}, {14, l16.substr(12)}}},
        {"list item narrow 1", U"- a", 1, {{0, U"- a"}}},
        {"list item narrow 2", U"- a", 2, {{0, U"- a"}}},
        {"marker alone is plain", U"- ", 1, {{0, U"-"}, {2, U""}}},
        {"hyphen without space is plain", U"-abcdef", 4, {{0, U"-abc"}, {4, U"def"}}},
    };
    for (const auto& c : cases) expect_rows(c);
}

// Rows are filled by screen cells: wide characters take two, combining and
// zero-width characters none, and nothing is ever parted from its marks.
TEST(Wrap, RowsCountCells) {
    const Text cjk = U"中文中文中";
    const Text acute = U"\u0301";
    const Text smile = U"\U0001F600";
    // Traces: at width 5 two ideographs fill 4 cells and a third would need 6. Two emoji at width
    // 3 need 4 cells, so each gets its own row, and the space before "x" is dropped. "Café", "中文"
    // and "한국어" take 4, 4 and 6 cells at width 8.
    const std::vector<ChunkCase> cases = {
        {"cjk width 4", cjk, 4, {{0, U"中文"}, {2, U"中文"}, {4, U"中"}}},
        {"cjk width 5: the third would cross the edge", cjk, 5, {{0, U"中文"}, {2, U"中文"}, {4, U"中"}}},
        {"cjk width 1: alone on each row", U"中文", 1, {{0, U"中"}, {1, U"文"}}},
        {"cjk width 2", U"中文", 2, {{0, U"中"}, {1, U"文"}}},
        {"ascii then a wide character that does not fit", U"a中", 2, {{0, U"a"}, {1, U"中"}}},
        {"soft break after a wide character", U"ab中 cd", 4, {{0, U"ab中"}, {4, U"cd"}}},
        {"decomposed accents take no cell", U"e" + acute + U"e" + acute + U"e" + acute, 2,
         {{0, U"e" + acute + U"e" + acute}, {4, U"e" + acute}}},
        {"accent stays with a letter at the edge", U"ab" + acute + U"c", 2, {{0, U"ab" + acute}, {3, U"c"}}},
        {"emoji", smile + smile + U" x", 3, {{0, smile}, {1, smile}, {3, U"x"}}},
        {"zero-width space rides with the letter before", U"ab\u200bcd", 2, {{0, U"ab\u200b"}, {3, U"cd"}}},
        {"a space carrying a mark is no break", U"ab " + acute + U"cd", 3, {{0, U"ab " + acute}, {4, U"cd"}}},
        {"mark at the line start takes a cell", acute + U"abc", 2, {{0, acute + U"a"}, {2, U"bc"}}},
        {"hindi", U"नमस्ते दुनिया", 5, {{0, U"नमस्ते"}, {7, U"दुनिया"}}},
        {"list item with cjk", U"- 中文中文", 6, {{0, U"- 中文"}, {4, U"中文"}}},
        {"mixed scripts", U"Café 中文 한국어", 8, {{0, U"Café"}, {5, U"中文"}, {8, U"한국어"}}},
    };
    for (const auto& c : cases) expect_rows(c);
}

// The chunk invariants hold for arbitrary lines: they cover the line in order,
// leave out at most the one space of a soft break, and respect the width in
// cells (a row of a single character too wide for it aside).
TEST(Wrap, ChunkInvariantsOnRandomLines) {
    unsigned seed = 12345;
    // A fixed-seed linear congruential step returning 15 bits keeps the 4000 lines the same on
    // every run.
    auto rnd = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    const Text others = U"中한ひ\U0001F600\u0301\u200b\u093f\u202e\x01é";
    for (int iter = 0; iter < 4000; ++iter) {
        Text line;
        int len = rnd() % 40;
        if (rnd() % 4 == 0) line = U"- ";
        const bool mixed = iter % 2 == 1;
        for (int i = 0; i < len; ++i) {
            if (mixed && rnd() % 3 == 0)
                line += others[rnd() % others.size()];
            else
                line += (rnd() % 3 == 0) ? U' ' : static_cast<char32_t>(U'a' + rnd() % 26);
        }
        int width = 1 + rnd() % 12;
        auto chunks = Editor::_chunks_for_line(line, width);
        ASSERT_FALSE(chunks.empty());
        // Legal row starts are the cluster starts from CellWalker, plus 0 and the line end for an
        // empty final row.
        std::set<int> starts = {0, static_cast<int>(line.size())};
        for (CellWalker w(line); !w.done();) starts.insert(static_cast<int>(w.next().pos));
        EXPECT_EQ(chunks[0].start, 0);
        // Only text after "- " makes a list item, matching the "marker alone is plain" case.
        bool list = line.size() > 2 && line.substr(0, 2) == U"- ";
        for (size_t i = 0; i < chunks.size(); ++i) {
            // Continuation rows of a list get width - 2 cells, but never fewer than 1.
            int limit = (list && i > 0) ? std::max(1, width - 2) : width;
            std::u32string_view row = std::u32string_view(line).substr(chunks[i].start, chunks[i].length);
            if (list && i == 0) row.remove_prefix(2);
            // A row holding a single cluster may exceed the limit, such as a wide character at
            // width 1. So may a list's first row below width 3, as in the "list item narrow"
            // cases.
            const bool one_character = CellWalker(row).next().len == row.size();
            if (!(list && i == 0 && width < 3) && !one_character) {
                EXPECT_LE(text_cells(row), limit) << "width " << width;
            }
            // A row never begins inside a character's cluster.
            EXPECT_TRUE(starts.count(chunks[i].start)) << "row " << i;
            if (i + 1 < chunks.size()) {
                int end = chunks[i].start + chunks[i].length;
                int gap = chunks[i + 1].start - end;
                // Consecutive chunks either touch (a hard break) or skip exactly one space (a soft
                // break).
                ASSERT_TRUE(gap == 0 || (gap == 1 && line[end] == U' '));
                EXPECT_GT(chunks[i].length, 0);
            } else {
                // The last chunk must end at the line's end, so no text is lost.
                EXPECT_EQ(chunks[i].start + chunks[i].length, static_cast<int>(line.size()));
            }
        }
    }
}
