// The real terminal, through ncursesw. Kept free of curses headers so that
// callers never see the curses macros.
#pragma once

#include "platform/screen.h"

#include <cstdio>
#include <functional>
#include <memory>

class CursesScreen : public Screen {
public:
    // Takes the terminal (TERM's kind unless term names one); throws
    // std::runtime_error when it cannot.
    explicit CursesScreen(const char* term = nullptr, std::FILE* out = stdout, std::FILE* in = stdin);
    ~CursesScreen() override;  // endwin
    CursesScreen(const CursesScreen&) = delete;
    CursesScreen& operator=(const CursesScreen&) = delete;

    int rows() const override;
    int cols() const override;
    void erase() override;
    void clear() override;
    int addstr(int y, int x, const Text& text, int attr = ATTR_NORMAL) override;
    void attron(int attr) override;
    void attroff(int attr) override;
    int move(int y, int x) override;
    void refresh() override;
    int getch() override;
    ReadStatus read_status() const override { return read_status_; }
    void nodelay(bool on) override;
    int halfdelay(int tenths) override;
    void keypad(bool on) override;
    void raw() override;
    void noraw() override;
    void cbreak() override;
    void nocbreak() override;
    void nonl() override;
    void echo() override;
    void noecho() override;
    int curs_set(int visibility) override;
    bool has_colors() const override;
    int start_color() override;
    int use_default_colors() override;
    int init_pair(int pair, int fg, int bg) override;
    void update_size() override;
    int resizeterm(int rows, int cols) override;

    // Ends curses mode (endwin) if still active; safe to call more than once.
    void end();

private:
    bool active_ = false;
    void* screen_ = nullptr;  // the curses SCREEN, kept opaque here
    int in_fd_ = 0;  // the terminal the keys come from
    int out_fd_ = 1;
    ReadStatus read_status_ = ReadStatus::Key;
    bool nodelay_ = false;
    int halfdelay_tenths_ = 0;  // 0: not in half-delay mode
};
