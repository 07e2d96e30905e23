/*
 * Implements the test screen. addstr lays text into the cell grid as curses would: a wide
 * character takes a cell plus a second-half cell, and combining marks sit in a side map keyed by
 * (row, column). getch plays back the scripted key queue, turning the marker values into
 * interrupts and resizes. row_text, row and dump read the grid back as text. Writing a cell drops
 * its marks, and resizeterm rebuilds the grid, so a resize loses everything drawn.
 */
#include "support/fake_screen.h"

#include "platform/key_reader.h"
#include "platform/utf8.h"
#include "tables/cell_widths.h"

FakeScreen::FakeScreen(int rows, int cols)
    : rows_(rows), cols_(cols), os_rows_(rows), os_cols_(cols) {
    resizeterm(rows, cols);
}

void FakeScreen::set(int y, int x, char32_t ch, int attr, bool second_half) {
    grid_[y][x] = Cell{ch, attr, second_half};
    // A character written over a cell must not inherit the combining marks of the one it replaced.
    if (!marks_.empty()) marks_.erase({y, x});
}

Text FakeScreen::marks(int y, int x) const {
    auto it = marks_.find({y, x});
    return it == marks_.end() ? Text() : it->second;
}

void FakeScreen::erase() {
    for (auto& row : grid_) {
        for (auto& c : row) c = Cell{};
    }
    marks_.clear();
}

int FakeScreen::addstr(int y, int x, const Text& text, int attr) {
    if (y < 0 || y >= rows_ || x < 0 || x >= cols_) return SCREEN_ERR;
    // The attributes set by attron apply on top of the ones passed in.
    int a = attr | cur_attr_;
    int cx = x;
    // Overwriting either half of a wide character blanks the other half.
    auto clear_wide = [&](int at) {
        const std::vector<Cell>& row = grid_[y];
        if (row[at].second_half && at > 0) set(y, at - 1, U' ', row[at - 1].attr);
        if (at + 1 < cols_ && row[at + 1].second_half) set(y, at + 1, U' ', row[at + 1].attr);
    };
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const char32_t ch = text[i];
        if (is_plain_narrow(ch) && cx < cols_) {
            // A run of one-cell characters that fits on this row: only its
            // two ends can cut a wide character in half.
            size_t e = i;
            while (e < n && e - i < static_cast<size_t>(cols_ - cx) && is_plain_narrow(text[e])) ++e;
            const int end = cx + static_cast<int>(e - i);
            clear_wide(cx);
            clear_wide(end - 1);
            Cell* row = grid_[y].data();
            for (size_t j = i; j < e; ++j) row[cx + static_cast<int>(j - i)] = Cell{text[j], a, false};
            if (!marks_.empty())
                for (int x = cx; x < end; ++x) marks_.erase({y, x});
            cx = end;
            // i is set to e and then stepped back, because the loop's ++i lands on e.
            i = e;
            --i;
            continue;
        }
        int w = terminal_width(ch);
        if (w == 0) {
            // Into the cell of the character before it, as curses does.
            int at = cx - 1;
            // A mark after a wide character goes to its first half.
            if (at > 0 && grid_[y][at].second_half) --at;
            // A mark with no cell before it, at column 0, is dropped.
            if (at >= 0) marks_[{y, at}].push_back(ch);
            continue;
        }
        // A character with no printable width takes one cell.
        if (w < 0) w = 1;
        if (cx + w > cols_) {
            // curses wraps to the next row (a wide character that does not
            // fit leaves a blank); past the last row it fails.
            if (cx < cols_) {
                clear_wide(cx);
                set(y, cx, U' ', a);
            }
            if (y + 1 >= rows_) return SCREEN_ERR;
            ++y;
            cx = 0;
        }
        clear_wide(cx);
        set(y, cx, ch, a);
        if (w == 2) {
            clear_wide(cx + 1);
            set(y, cx + 1, U' ', a, true);
        }
        cx += w;
    }
    cur_y_ = y;
    cur_x_ = cx;
    // Filling the bottom-right cell makes curses try to scroll: an error.
    if (y == rows_ - 1 && cx >= cols_) {
        cur_x_ = cols_ - 1;
        return SCREEN_ERR;
    }
    if (cx >= cols_) {
        cur_y_ = y + 1;
        cur_x_ = 0;
    }
    return SCREEN_OK;
}

int FakeScreen::move(int y, int x) {
    if (y < 0 || y >= rows_ || x < 0 || x >= cols_) return SCREEN_ERR;
    cur_y_ = y;
    cur_x_ = x;
    return SCREEN_OK;
}

int FakeScreen::getch() {
    // Under nodelay or half-delay a read returns at once when nothing is queued; otherwise it
    // blocks.
    const bool waits = !(nodelay_ || halfdelay_ > 0);
    while (!keys_.empty()) {
        int k = keys_.front();
        keys_.pop_front();
        if (k == -1) {
            if (!waits) {
                read_status_ = ReadStatus::NothingWaiting;
                return -1;
            }
            // A blocking read skips the -1 and takes the next queued key.
            continue;
        }
        if (k == RESIZE_MARK) {
            // Only the terminal's size changes here. The grid keeps its size until update_size
            // applies it.
            set_os_size(resizes_.front().first, resizes_.front().second);
            resizes_.pop_front();
            resize_pending = 1;
            k = INTERRUPT_MARK;
        }
        if (k == INTERRUPT_MARK) {
            read_status_ = ReadStatus::Interrupted;
            return -1;
        }
        read_status_ = ReadStatus::Key;
        return k;
    }
    if (!waits) {
        read_status_ = ReadStatus::NothingWaiting;
        return -1;
    }
    if (input_ended_) {
        // Counts reads that found the input ended, so a test can see how often the loop kept
        // reading after end_input.
        ++failed_reads;
        read_status_ = ReadStatus::Failed;
        return -1;
    }
    throw FakeScreenOutOfKeys();
}

void FakeScreen::push_resize(int rows, int cols) {
    resizes_.emplace_back(rows, cols);
    keys_.push_back(RESIZE_MARK);
}

void FakeScreen::push_keys(const std::string& bytes) {
    for (unsigned char c : bytes) keys_.push_back(c);
}

void FakeScreen::push_text(const Text& text) { push_keys(utf8_encode(text)); }

int FakeScreen::curs_set(int visibility) {
    if (visibility < 0 || visibility > 2) return SCREEN_ERR;
    int old = cursor_vis_;
    cursor_vis_ = visibility;
    return old;
}

void FakeScreen::update_size() { resizeterm(os_rows_, os_cols_); }

int FakeScreen::resizeterm(int rows, int cols) {
    if (rows < 1 || cols < 1) return SCREEN_ERR;
    rows_ = rows;
    cols_ = cols;
    // Every cell returns to a blank normal-attribute cell.
    grid_.assign(rows_, std::vector<Cell>(cols_));
    marks_.clear();
    if (cur_y_ >= rows_) cur_y_ = rows_ - 1;
    if (cur_x_ >= cols_) cur_x_ = cols_ - 1;
    return SCREEN_OK;
}

Text FakeScreen::row_text(int y) const {
    Text t;
    if (y < 0 || y >= rows_) return t;
    for (int x = 0; x < cols_; ++x) {
        // Second halves are skipped, so a wide character appears once in the row.
        if (grid_[y][x].second_half) continue;
        t.push_back(grid_[y][x].ch);
        if (!marks_.empty()) t += marks(y, x);
    }
    return t;
}

std::string FakeScreen::row(int y) const { return utf8_encode(row_text(y)); }

std::string FakeScreen::row_trimmed(int y) const {
    std::string s = row(y);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string FakeScreen::dump() const {
    std::string out;
    for (int y = 0; y < rows_; ++y) {
        if (y) out += '\n';
        out += row_trimmed(y);
    }
    return out;
}
