/*
 * An in-memory screen that keeps a grid of cells, a cursor and a queue of pending keys, so screen
 * code can run without a terminal. addstr writes into the grid with curses-like wrapping and
 * errors, and row, row_trimmed and dump read it back as UTF-8. getch drains the queue that
 * push_keys, push_text and push_resize fill. A queued resize changes only the size the system
 * reports; update_size then applies it through resizeterm, which blanks the grid.
 */
#include "platform/fake_screen.h"

#include "platform/key_reader.h"
#include "platform/utf8.h"

FakeScreen::FakeScreen(int rows, int cols)
    : rows_(rows), cols_(cols), os_rows_(rows), os_cols_(cols) {
    // Builds the grid; until then grid_ holds no rows.
    resizeterm(rows, cols);
}

void FakeScreen::erase() {
    for (auto& row : grid_) {
        for (auto& c : row) c = Cell{};
    }
}

int FakeScreen::addstr(int y, int x, const Text& text, int attr) {
    if (y < 0 || y >= rows_ || x < 0 || x >= cols_) return SCREEN_ERR;
    int a = attr | cur_attr_;
    int cx = x;
    for (char32_t ch : text) {
        // With 10 columns, addstr(0, 8, "abc") fills columns 8 and 9 and puts 'c' at row 1, column
        // 0.
        if (cx >= cols_) {
            // curses wraps to the next row; past the last row it fails.
            if (y + 1 >= rows_) return SCREEN_ERR;
            ++y;
            cx = 0;
        }
        grid_[y][cx] = Cell{ch, a};
        ++cx;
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
    // A blocking read skips queued -1 entries; a nodelay or half-delay read reports them as
    // nothing waiting.
    const bool waits = !(nodelay_ || halfdelay_ > 0);
    while (!keys_.empty()) {
        int k = keys_.front();
        keys_.pop_front();
        if (k == -1) {
            if (!waits) {
                read_status_ = ReadStatus::NothingWaiting;
                return -1;
            }
            continue;
        }
        // Each RESIZE_MARK takes the front pair of resizes_, so push_resize must queue both
        // together.
        if (k == RESIZE_MARK) {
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
    // An empty queue with input ended counts a failed read; otherwise the test ran out of keys.
    if (input_ended_) {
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
    // assign discards everything drawn before.
    grid_.assign(rows_, std::vector<Cell>(cols_));
    if (cur_y_ >= rows_) cur_y_ = rows_ - 1;
    if (cur_x_ >= cols_) cur_x_ = cols_ - 1;
    return SCREEN_OK;
}

Text FakeScreen::row_text(int y) const {
    Text t;
    if (y < 0 || y >= rows_) return t;
    for (const auto& c : grid_[y]) t.push_back(c.ch);
    return t;
}

std::string FakeScreen::row(int y) const { return utf8_encode(row_text(y)); }

std::string FakeScreen::row_trimmed(int y) const {
    std::string s = row(y);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Trailing spaces are dropped from each row, and no newline follows the last row.
std::string FakeScreen::dump() const {
    std::string out;
    for (int y = 0; y < rows_; ++y) {
        if (y) out += '\n';
        out += row_trimmed(y);
    }
    return out;
}
