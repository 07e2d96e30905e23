/*
 * Tests cursor movement: character and line-end keys through move, vertical moves that keep a goal
 * column in _preferred_col, page moves, word moves, and how folded chapters and wrapped rows at
 * narrow widths change each of them. Every MoveCase runs on a fresh editor sized by its rows and
 * cols, and only the final position is compared. The last test checks which moves pick up the
 * typing format at the cursor.
 */
#include "fixture.h"
#include "tables/keycodes.h"

namespace {

using Moves = std::vector<int>;
// Negative values are outside the key codes, so press can send them to _word_left and _word_right;
// every other value goes to move.
constexpr int WORD_LEFT = -100;
constexpr int WORD_RIGHT = -101;

// folded lists the folded heading lines; cols and rows default to an 80 by 24 terminal.
struct MoveCase {
    const char* name;
    std::vector<std::string> doc;
    Pos start;
    Moves keys;
    Pos want;
    std::set<int> folded = {};
    int cols = 80;
    int rows = 24;
};

void press(Editor& ed, int k) {
    if (k == WORD_LEFT) ed._word_left();
    else if (k == WORD_RIGHT) ed._word_right();
    else ed.move(k);
}

Pos run(const MoveCase& c) {
    EditorOnFakeScreen f(c.doc, c.rows, c.cols);
    f.ed._folded_chapters = c.folded;
    // The folds are set after the fixture built its map, so the map is invalidated again before
    // moving.
    f.ed._invalidate_map();
    f.ed.cy = c.start.first;
    f.ed.cx = c.start.second;
    for (int k : c.keys) press(f.ed, k);
    return {f.ed.cy, f.ed.cx};
}

// Two long lines around a 10-character one, for testing the goal column.
const std::string X60(60, 'x'), Y10(10, 'y'), Z60(60, 'z');
const std::string LONG25 = "abcdefghijklmnopqrstuvwxy";  // three rows at width 10

TEST(Movement, CharactersAndLineEnds) {
    // Right at the end of a heading whose body is folded goes into the hidden line {1, 0}. Home
    // and End go to the start and end of the whole line, not of the wrapped row (22 to 0, and 3 to
    // 25, at 12 columns). KEY_DC and 'a' given to move leave the cursor where it is.
    const std::vector<MoveCase> cases = {
        {"left at document start", {"ab", "cd"}, {0, 0}, {KEY_LEFT}, {0, 0}},
        {"right at document end", {"ab", "cd"}, {1, 2}, {KEY_RIGHT}, {1, 2}},
        {"left wraps to previous end", {"ab", "cd"}, {1, 0}, {KEY_LEFT}, {0, 2}},
        {"right wraps to next start", {"ab", "cd"}, {0, 2}, {KEY_RIGHT}, {1, 0}},
        {"right into a folded body", {"# A", "body"}, {0, 3}, {KEY_RIGHT}, {1, 0}, {0}},
        {"home and end are logical", {LONG25}, {0, 22}, {KEY_HOME}, {0, 0}, {}, 12},
        {"end from first row", {LONG25}, {0, 3}, {KEY_END}, {0, 25}, {}, 12},
        {"other keys move nothing", {"ab"}, {0, 1}, {KEY_DC, 'a'}, {0, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c), c.want) << c.name;
}

TEST(Movement, RowsKeepGoalColumn) {
    // Down from {0, 30} stops at column 10 on the short line but keeps 30 as the goal, so a second
    // Down lands at 30. Within LONG25 at 12 columns each Down adds 10 columns (3, 13, 23). Column
    // 24 is 4 into its row, so Down gives column 4 on the next line. Down from a heading skips its
    // folded body, and Up or Down from a hidden line leaves the fold.
    const std::vector<MoveCase> cases = {
        {"down onto short line stops at its end", {X60, Y10, Z60}, {0, 30}, {KEY_DOWN}, {1, 10}},
        {"goal comes back on a long line", {X60, Y10, Z60}, {0, 30}, {KEY_DOWN, KEY_DOWN}, {2, 30}},
        {"and going up again", {X60, Y10, Z60}, {2, 30}, {KEY_UP, KEY_UP}, {0, 30}},
        {"rows inside a wrapped line", {LONG25}, {0, 3}, {KEY_DOWN, KEY_DOWN}, {0, 23}, {}, 12},
        {"goal counts from the row start", {LONG25, "abcdefgh"}, {0, 24}, {KEY_DOWN}, {1, 4}, {}, 12},
        {"up on first row", {"ab", "cd"}, {0, 1}, {KEY_UP}, {0, 1}},
        {"down on last row", {"ab", "cd"}, {1, 1}, {KEY_DOWN}, {1, 1}},
        {"down passes a folded body", {"# A", "a1", "a2", "# B"}, {0, 2}, {KEY_DOWN}, {3, 2}, {0}},
        {"up from a hidden line goes above the heading", {"intro", "# A", "a1", "# B"}, {2, 1}, {KEY_UP}, {0, 1}, {1}},
        {"down from a hidden line goes past the fold", {"intro", "# A", "a1", "# B"}, {2, 1}, {KEY_DOWN}, {3, 1}, {1}},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c), c.want) << c.name;
}

TEST(Movement, GoalColumnLifecycle) {
    // Up on the first row sets no goal, Down sets it to the column (1), Right clears it, and
    // PageUp sets it to the current column, now 2.
    EditorOnFakeScreen f({"ab", "cd"});
    f.ed.cx = 1;
    f.ed.move(KEY_UP);  // no row above: stays unset
    EXPECT_FALSE(f.ed._preferred_col);
    f.ed.move(KEY_DOWN);
    EXPECT_EQ(f.ed._preferred_col, 1);
    f.ed.move(KEY_RIGHT);
    EXPECT_FALSE(f.ed._preferred_col);
    f.ed.move(KEY_PPAGE);
    EXPECT_EQ(f.ed._preferred_col, 2);
}

TEST(Movement, Pages) {
    std::vector<std::string> doc;
    for (int i = 0; i < 50; ++i) doc.push_back("line " + std::to_string(i));
    doc[30] = "ab";
    // On 24 rows a page moves 22 lines: 0 to 22, 8 to 30 (column clamped to the 2 of "ab"), and 40
    // to 18. Near the ends it stops at the first or last line. After Down clamps {0, 5} to {1, 2},
    // the goal 5 survives, yet PageDown on the last row still gives column 2. On one- or two-row
    // terminals the page moves leave {10, 2} unchanged.
    const std::vector<MoveCase> cases = {
        {"page down by text rows", doc, {0, 4}, {KEY_NPAGE}, {22, 4}},
        {"page down clamps to short line", doc, {8, 4}, {KEY_NPAGE}, {30, 2}},
        {"page up", doc, {40, 1}, {KEY_PPAGE}, {18, 1}},
        {"page up on first row stays", doc, {0, 3}, {KEY_PPAGE}, {0, 3}},
        {"page down stops at last row", doc, {45, 2}, {KEY_NPAGE}, {49, 2}},
        {"earlier goal applies on the edge row", {"abcdef", "ab"}, {0, 5}, {KEY_DOWN, KEY_NPAGE}, {1, 2}},
        // The column is bounded by the line only: it may land on a later row.
        {"page keeps goal past a row end", {"abcdefgh", LONG25}, {0, 7}, {KEY_NPAGE}, {1, 7}, {}, 12, 3},
        {"page lands on a later row of the line", {"abcdefgh", "ab cdefghijklm"}, {0, 7}, {KEY_NPAGE}, {1, 7}, {}, 12, 3},
        {"down stays on the short row", {"abcdefgh", "ab cdefghijklm"}, {0, 7}, {KEY_DOWN}, {1, 2}, {}, 12, 3},
        {"one-row terminal stays in the map", doc, {10, 2}, {KEY_NPAGE, KEY_PPAGE, KEY_NPAGE}, {10, 2}, {}, 80, 1},
        {"two-row terminal", doc, {10, 2}, {KEY_NPAGE}, {10, 2}, {}, 80, 2},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c), c.want) << c.name;
}

TEST(Movement, Words) {
    // A word is a run of non-space characters, and punctuation and tabs belong to it. Right goes
    // to the next word start (0 to 5 in "abc  def"), then to the line end (8), then to the start
    // of the next line. Left goes to word starts (8, 5, 0), then to the end of the line above, {0,
    // 1}. From inside spaces, each direction goes to the nearest word start.
    const std::vector<MoveCase> cases = {
        {"left over two spaces", {"x", "abc  def"}, {1, 8}, {WORD_LEFT}, {1, 5}},
        {"left twice", {"x", "abc  def"}, {1, 8}, {WORD_LEFT, WORD_LEFT}, {1, 0}},
        {"left thrice leaves the line", {"x", "abc  def"}, {1, 8}, {WORD_LEFT, WORD_LEFT, WORD_LEFT}, {0, 1}},
        {"right once", {"abc  def", "y"}, {0, 0}, {WORD_RIGHT}, {0, 5}},
        {"right twice", {"abc  def", "y"}, {0, 0}, {WORD_RIGHT, WORD_RIGHT}, {0, 8}},
        {"right thrice leaves the line", {"abc  def", "y"}, {0, 0}, {WORD_RIGHT, WORD_RIGHT, WORD_RIGHT}, {1, 0}},
        {"punctuation is part of the word", {"foo,bar;baz qux"}, {0, 0}, {WORD_RIGHT}, {0, 12}},
        {"punctuation left", {"foo,bar;baz qux"}, {0, 11}, {WORD_LEFT}, {0, 0}},
        {"tab is not a space", {"a\tb c"}, {0, 0}, {WORD_RIGHT}, {0, 4}},
        {"right from inside spaces", {"ab   cd"}, {0, 3}, {WORD_RIGHT}, {0, 5}},
        {"left from inside spaces", {"ab   cd"}, {0, 3}, {WORD_LEFT}, {0, 0}},
        {"document start", {"ab"}, {0, 0}, {WORD_LEFT}, {0, 0}},
        {"document end", {"ab"}, {0, 2}, {WORD_RIGHT}, {0, 2}},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c), c.want) << c.name;
}

TEST(Movement, EveryMoveTakesTypingFormatButWordMovesDoNot) {
    // The bold span covers columns 0 to 3.
    EditorOnFakeScreen f({"abc def"});
    f.ed.fmt_lines[0] = {FormatSpan{0, 3, FMT_BOLD}};
    f.ed.cx = 2;
    f.ed.move(KEY_DC);
    // KEY_DC moves nothing yet still takes the bold format at column 2.
    EXPECT_EQ(f.ed._cur_fmt, FMT_BOLD);
    f.ed.move(KEY_END);
    // End lands on column 7, outside the span, so the format becomes 0.
    EXPECT_EQ(f.ed._cur_fmt, 0);
    f.ed._word_left();
    f.ed._word_left();
    EXPECT_EQ(f.ed.cx, 0);
    f.ed._word_right();
    // Word moves leave the format at 0 and set no goal column.
    EXPECT_EQ(f.ed._cur_fmt, 0);
    EXPECT_FALSE(f.ed._preferred_col);
}

}  // namespace
