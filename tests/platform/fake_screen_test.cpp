#include "platform/fake_screen.h"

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
