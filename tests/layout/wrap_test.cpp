#include "core/editor.h"

#include <gtest/gtest.h>

namespace {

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

}  // namespace

TEST(Wrap, ChunksFollowTheWrapRules) {
    const Text l15 = letters(15);
    const Text l16 = letters(16);
    const std::vector<ChunkCase> cases = {
        {"soft break", U"abc defgh ijklm", 10, {{0, U"abc defgh"}, {10, U"ijklm"}}},
        {"hard break", l15, 10, {{0, l15.substr(0, 10)}, {10, l15.substr(10)}}},
        {"space at width", letters(10) + U" xyz", 10, {{0, letters(10)}, {11, U"xyz"}}},
        {"leading space never breaks", U" " + letters(12), 10,
         {{0, U" " + letters(9)}, {10, letters(12).substr(9)}}},
        {"run of spaces loses one", U"abcd  efghijkl", 10, {{0, U"abcd "}, {6, U"efghijkl"}}},
        {"trailing space after width", letters(10) + U" ", 10, {{0, letters(10)}, {11, U""}}},
        {"exactly width with trailing space", letters(9) + U" ", 10, {{0, letters(9) + U" "}}},
        {"empty", U"", 7, {{0, U""}}},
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto chunks = Editor::_chunks_for_line(c.line, c.width);
        ASSERT_EQ(chunks.size(), c.rows.size());
        for (size_t i = 0; i < chunks.size(); ++i) {
            EXPECT_EQ(chunks[i].start, c.rows[i].first) << "row " << i;
            // A row text is the stretch of the line at its start column (minus the marker's offset).
            EXPECT_EQ(c.line.substr(chunks[i].start, chunks[i].length), c.rows[i].second) << "row " << i;
        }
    }
}

TEST(Wrap, WrapLineGivesRowTexts) {
    EXPECT_EQ(Editor::_wrap_line(U"abc defgh ijklm", 10), (std::vector<Text>{U"abc defgh", U"ijklm"}));
    EXPECT_EQ(Editor::_wrap_line(U"", 5), (std::vector<Text>{U""}));
    EXPECT_EQ(Editor::_wrap_line(U"abcdefg", 3), (std::vector<Text>{U"abc", U"def", U"g"}));
}

// The chunk invariants hold for arbitrary lines: they cover the line in order,
// leave out at most the one space of a soft break, and respect the width.
TEST(Wrap, ChunkInvariantsOnRandomLines) {
    unsigned seed = 12345;
    auto rnd = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    for (int iter = 0; iter < 2000; ++iter) {
        Text line;
        int len = rnd() % 40;
        if (rnd() % 4 == 0) line = U"- ";
        for (int i = 0; i < len; ++i) line += (rnd() % 3 == 0) ? U' ' : static_cast<char32_t>(U'a' + rnd() % 26);
        int width = 1 + rnd() % 12;
        auto chunks = Editor::_chunks_for_line(line, width);
        ASSERT_FALSE(chunks.empty());
        EXPECT_EQ(chunks[0].start, 0);
        bool list = line.size() > 2 && line.substr(0, 2) == U"- ";
        for (size_t i = 0; i < chunks.size(); ++i) {
            int limit = (list && i > 0) ? std::max(1, width - 2) : width;
            if (!(list && i == 0 && width < 3)) {
                EXPECT_LE(chunks[i].length, limit) << "width " << width;
            }
            if (i + 1 < chunks.size()) {
                int end = chunks[i].start + chunks[i].length;
                int gap = chunks[i + 1].start - end;
                ASSERT_TRUE(gap == 0 || (gap == 1 && line[end] == U' '));
                EXPECT_GT(chunks[i].length, 0);
            } else {
                EXPECT_EQ(chunks[i].start + chunks[i].length, static_cast<int>(line.size()));
            }
        }
    }
}
