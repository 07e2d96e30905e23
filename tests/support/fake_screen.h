// A screen for tests: a grid of cells with attributes, a scripted key queue,
// and the errors curses gives for writes at the edge.
#pragma once

#include "platform/screen.h"

#include <deque>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// Thrown by getch in blocking mode when the script has no keys left, so that a
// test of a key loop ends instead of hanging.
struct FakeScreenOutOfKeys : std::runtime_error {
    FakeScreenOutOfKeys() : std::runtime_error("FakeScreen: no keys left") {}
};

class FakeScreen : public Screen {
public:
    // As a terminal keeps them: a wide character fills its cell and marks
    // the next one as its second half; combining characters ride in the cell
    // of the character before them.
    struct Cell {
        char32_t ch = U' ';
        int attr = ATTR_NORMAL;
        bool second_half = false;
    };

    FakeScreen(int rows = 24, int cols = 80);

    int rows() const override { return rows_; }
    int cols() const override { return cols_; }
    void erase() override;
    void clear() override { erase(); }
    int addstr(int y, int x, const Text& text, int attr = ATTR_NORMAL) override;
    void attron(int attr) override { cur_attr_ |= attr; }
    void attroff(int attr) override { cur_attr_ &= ~attr; }
    int move(int y, int x) override;
    void refresh() override { ++refresh_count; }
    int getch() override;
    ReadStatus read_status() const override { return read_status_; }
    void nodelay(bool on) override { nodelay_ = on; }
    int halfdelay(int tenths) override { halfdelay_ = tenths; return SCREEN_OK; }
    void keypad(bool on) override { keypad_ = on; }
    // As in curses, each of these ends half-delay mode.
    void raw() override { raw_ = true; halfdelay_ = 0; }
    void noraw() override { raw_ = false; halfdelay_ = 0; }
    void cbreak() override { cbreak_ = true; halfdelay_ = 0; }
    void nocbreak() override { cbreak_ = false; halfdelay_ = 0; }
    void nonl() override {}
    void echo() override {}
    void noecho() override {}
    int curs_set(int visibility) override;
    bool has_colors() const override { return true; }
    int start_color() override { return SCREEN_OK; }
    int use_default_colors() override { return SCREEN_OK; }
    int init_pair(int, int, int) override { return SCREEN_OK; }
    void update_size() override;
    int resizeterm(int rows, int cols) override;

    // --- test controls ---
    // Queue keys: each int is one getch result; strings are queued byte by byte (UTF-8).
    void push_key(int key) { keys_.push_back(key); }
    void push_keys(const std::string& bytes);
    void push_text(const Text& text);  // queued as UTF-8 bytes
    // A -1 in the queue is returned as "nothing waiting" once (no-delay reads),
    // and skipped by blocking reads.
    // A read interrupted by a signal: getch gives -1 once, read_status Interrupted.
    void push_interrupt() { keys_.push_back(INTERRUPT_MARK); }
    // The terminal is resized to rows x cols: the SIGWINCH flag is set and the
    // waiting read is interrupted, as on a real terminal.
    void push_resize(int rows, int cols);
    // Once the queued keys are used up, every read fails (the terminal is gone)
    // instead of throwing FakeScreenOutOfKeys.
    void end_input() { input_ended_ = true; }
    // How many reads found the input ended.
    int failed_reads = 0;
    size_t pending_keys() const { return keys_.size(); }
    void drop_keys() { keys_.clear(); }
    // Size applied by the next update_size (simulates a resize of the terminal).
    void set_os_size(int rows, int cols) { os_rows_ = rows; os_cols_ = cols; }

    // Row y as UTF-8 text, trailing blanks kept (use row_trimmed to drop them):
    // each character once with its combining marks, as a captured pane shows it.
    std::string row(int y) const;
    std::string row_trimmed(int y) const;
    Text row_text(int y) const;
    std::string dump() const;  // all rows, trimmed, joined by '\n'
    const Cell& cell(int y, int x) const { return grid_[y][x]; }
    // The combining characters drawn in cell (y, x).
    Text marks(int y, int x) const;
    int cursor_y() const { return cur_y_; }
    int cursor_x() const { return cur_x_; }
    int cursor_visibility() const { return cursor_vis_; }
    bool nodelay_on() const { return nodelay_; }
    bool keypad_on() const { return keypad_; }

    int refresh_count = 0;

private:
    void set(int y, int x, char32_t ch, int attr, bool second_half = false);

    int rows_, cols_;
    int os_rows_, os_cols_;
    std::vector<std::vector<Cell>> grid_;
    std::map<std::pair<int, int>, Text> marks_;  // few cells have any
    static constexpr int INTERRUPT_MARK = -1000;
    static constexpr int RESIZE_MARK = -1001;
    std::deque<int> keys_;
    std::deque<std::pair<int, int>> resizes_;
    bool input_ended_ = false;
    ReadStatus read_status_ = ReadStatus::Key;
    int cur_attr_ = ATTR_NORMAL;
    int cur_y_ = 0, cur_x_ = 0;
    int cursor_vis_ = 1;
    bool nodelay_ = false;
    int halfdelay_ = 0;
    bool keypad_ = false;
    bool raw_ = false;
    bool cbreak_ = false;
};
