// The only door to the terminal. The curses implementation lives in
// curses_screen.cpp (the only file that includes curses); tests use FakeScreen.
#pragma once

#include "core/types.h"

#include <string>

constexpr int SCREEN_OK = 0;
constexpr int SCREEN_ERR = -1;

// Attributes for addstr/attron; a colour pair sits in bits 8 and up.
constexpr int ATTR_NORMAL = 0;
constexpr int ATTR_BOLD = 1 << 0;
constexpr int ATTR_ITALIC = 1 << 1;
constexpr int ATTR_DIM = 1 << 2;
constexpr int ATTR_REVERSE = 1 << 3;
constexpr int ATTR_UNDERLINE = 1 << 4;
constexpr int ATTR_PAIR_SHIFT = 8;
constexpr int ATTR_PAIR_MASK = 0xff << ATTR_PAIR_SHIFT;
constexpr int color_pair(int n) { return n << ATTR_PAIR_SHIFT; }
constexpr int pair_of(int attr) { return (attr & ATTR_PAIR_MASK) >> ATTR_PAIR_SHIFT; }

// Colours for init_pair (curses numbering); -1 is the terminal's default.
constexpr int COLOR_DEFAULT = -1;
constexpr int COLOR_BLACK_ = 0;
constexpr int COLOR_RED_ = 1;
constexpr int COLOR_GREEN_ = 2;
constexpr int COLOR_YELLOW_ = 3;
constexpr int COLOR_BLUE_ = 4;
constexpr int COLOR_MAGENTA_ = 5;
constexpr int COLOR_CYAN_ = 6;
constexpr int COLOR_WHITE_ = 7;

// Why the last getch gave -1 (or that it gave a key).
enum class ReadStatus {
    Key,
    NothingWaiting,  // no-delay or half-delay mode, and no key came
    Interrupted,     // a signal interrupted the wait: not a failure
    Failed,          // end of input or a read error: the terminal may be gone
};

class Screen {
public:
    virtual ~Screen() = default;

    // Current size as the terminal library knows it.
    virtual int rows() const = 0;
    virtual int cols() const = 0;

    virtual void erase() = 0;
    virtual void clear() = 0;
    // Writes text at (y, x) with the given attributes OR-ed with those switched
    // on by attron. Like curses it reports SCREEN_ERR for a write that starts
    // outside the window, runs past the last cell, or fills the bottom-right
    // cell (the cells that fit are still written).
    virtual int addstr(int y, int x, const Text& text, int attr = ATTR_NORMAL) = 0;
    virtual void attron(int attr) = 0;
    virtual void attroff(int attr) = 0;
    virtual int move(int y, int x) = 0;
    virtual void refresh() = 0;

    // Reads one key: a byte 0..255 (keypad off) or a curses key code; -1 when
    // nothing is waiting in no-delay or half-delay mode.
    virtual int getch() = 0;
    virtual ReadStatus read_status() const = 0;
    virtual void nodelay(bool on) = 0;
    virtual int halfdelay(int tenths) = 0;
    virtual void keypad(bool on) = 0;
    virtual void raw() = 0;
    virtual void noraw() = 0;
    virtual void cbreak() = 0;
    virtual void nocbreak() = 0;
    virtual void nonl() = 0;
    virtual void echo() = 0;
    virtual void noecho() = 0;
    // Returns the previous visibility, or SCREEN_ERR.
    virtual int curs_set(int visibility) = 0;

    virtual bool has_colors() const = 0;
    virtual int start_color() = 0;
    virtual int use_default_colors() = 0;
    virtual int init_pair(int pair, int fg, int bg) = 0;

    // Takes the size the operating system reports for the terminal (after a
    // SIGWINCH) and tells the terminal library about it.
    virtual void update_size() = 0;
    virtual int resizeterm(int rows, int cols) = 0;
};
