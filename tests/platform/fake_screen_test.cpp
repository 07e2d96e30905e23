#include "support/fake_screen.h"

#include <gtest/gtest.h>

TEST(FakeScreen, WritesAndReportsEdgeErrorsLikeCurses) {
    FakeScreen s(3, 5);
    EXPECT_EQ(s.addstr(0, 0, U"abc", ATTR_BOLD), SCREEN_OK);
    EXPECT_EQ(s.row(0), "abc  ");
    EXPECT_EQ(s.cell(0, 1).attr, ATTR_BOLD);
    EXPECT_EQ(s.addstr(3, 0, U"x"), SCREEN_ERR);      // below the window
    EXPECT_EQ(s.addstr(2, 0, U"12345"), SCREEN_ERR);  // fills the bottom-right cell
    EXPECT_EQ(s.row(2), "12345");                    // but the cells are written
    EXPECT_EQ(s.addstr(1, 3, U"xyz"), SCREEN_OK);     // wraps like curses
    EXPECT_EQ(s.row_trimmed(2), "z2345");
}

TEST(FakeScreen, ScriptedKeysAndNoDelay) {
    FakeScreen s;
    s.push_keys("a\x1b");
    EXPECT_EQ(s.getch(), 'a');
    EXPECT_EQ(s.getch(), 27);
    s.nodelay(true);
    EXPECT_EQ(s.getch(), -1);
    s.nodelay(false);
    EXPECT_THROW(s.getch(), FakeScreenOutOfKeys);
}

// Cells as a terminal keeps them: a wide character fills two, a combining
// mark rides in the cell before it, and writing over either half of a wide
// character blanks the other.
TEST(FakeScreen, WideAndCombiningCellsLikeATerminal) {
    FakeScreen s(2, 6);
    EXPECT_EQ(s.addstr(0, 0, U"a中e\u0301"), SCREEN_OK);
    EXPECT_EQ(s.row_text(0), U"a中e\u0301  ");
    EXPECT_EQ(s.cell(0, 1).ch, U'中');
    EXPECT_TRUE(s.cell(0, 2).second_half);
    EXPECT_EQ(s.marks(0, 3), U"\u0301");
    EXPECT_EQ(s.cursor_x(), 4);

    s.addstr(0, 2, U"x");  // over the second half
    EXPECT_EQ(s.row_text(0), U"a xe\u0301  ");
    s.addstr(0, 3, U"y");  // over the accented letter: the accent goes too
    EXPECT_EQ(s.row_text(0), U"a xy  ");

    // A wide character that does not fit on the row wraps like in curses.
    EXPECT_EQ(s.addstr(0, 5, U"文"), SCREEN_OK);
    EXPECT_EQ(s.row_text(0), U"a xy  ");
    EXPECT_EQ(s.row_text(1), U"文    ");
    s.erase();
    EXPECT_EQ(s.addstr(1, 4, U"文"), SCREEN_ERR);  // fills the bottom-right cell
    EXPECT_EQ(s.marks(0, 3), U"");
}
