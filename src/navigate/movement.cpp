// Cursor movement: characters and logical line ends, screen rows and pages,
// and words.
#include "core/editor.h"
#include "tables/keycodes.h"

#include <algorithm>

namespace {

int len_of(const Text& t) { return static_cast<int>(t.size()); }

}  // namespace

void Editor::move(KeyCode key) {
    int nlines = static_cast<int>(lines.size());
    if (key == KEY_LEFT) {
        // Horizontal moves forget the remembered column, so the next vertical move starts from the
        // new position.
        _preferred_col.reset();
        if (cx > 0) {
            --cx;
        } else if (cy > 0) {
            --cy;
            cx = len_of(lines[cy]);
        }
    } else if (key == KEY_RIGHT) {
        _preferred_col.reset();
        if (cx < len_of(lines[cy])) {
            ++cx;
        } else if (cy < nlines - 1) {
            ++cy;
            cx = 0;
        }
    } else if (key == KEY_UP || key == KEY_DOWN) {
        const std::vector<ScreenRow>& sm = _build_screen_map();
        int r = _logical_to_screen_row(cy, cx, sm);
        int t = key == KEY_UP ? r - 1 : r + 1;
        if (t >= 0 && t < static_cast<int>(sm.size())) {
            // The column within the screen row is taken on the first vertical move and kept until
            // a horizontal move, so crossing a short row doesn't lose it.
            if (!_preferred_col) _preferred_col = cx - sm[r].start;
            const ScreenRow& row = sm[t];
            cy = row.line;
            // Clamped to the target row's end and the line's length: preferred 10 on a row
            // starting at 40 with length 5 gives 45.
            cx = std::max(0, std::min({row.start + *_preferred_col, row.start + row.length, len_of(lines[cy])}));
        }
    } else if (key == KEY_HOME) {
        _preferred_col.reset();
        cx = 0;
    } else if (key == KEY_END) {
        _preferred_col.reset();
        cx = len_of(lines[cy]);
    } else if (key == KEY_PPAGE || key == KEY_NPAGE) {
        const std::vector<ScreenRow>& sm = _build_screen_map();
        int r = _logical_to_screen_row(cy, cx, sm);
        if (!_preferred_col) _preferred_col = cx - sm[r].start;
        // With no text rows at all (a one-row terminal) a page is no rows.
        int page = std::max(edit_rows(), 0);
        int last = static_cast<int>(sm.size()) - 1;
        // Paging stops at the first or last row, where Up and Down would do nothing past the edge.
        int t = key == KEY_PPAGE ? std::max(0, r - page) : std::min(last, r + page);
        const ScreenRow& row = sm[t];
        cy = row.line;
        // Unlike Up and Down, the column is clamped to the line's length but not to the target
        // row's end.
        cx = std::max(0, std::min(row.start + *_preferred_col, len_of(lines[cy])));
    }
    _sync_cur_fmt();
}

void Editor::_word_left() {
    if (cx == 0) {
        if (cy > 0) {
            --cy;
            cx = len_of(lines[cy]);
        }
        return;
    }
    const Text& line = lines[cy];
    // The min guards a column past the line's end; spaces left of it are skipped first, then the
    // word, landing on the word's start.
    int x = std::min(cx, len_of(line));
    while (x > 0 && line[x - 1] == U' ') --x;
    while (x > 0 && line[x - 1] != U' ') --x;
    cx = x;
}

void Editor::_word_right() {
    const Text& line = lines[cy];
    int x = cx;
    if (x >= len_of(line)) {
        if (cy < static_cast<int>(lines.size()) - 1) {
            ++cy;
            cx = 0;
        }
        return;
    }
    while (x < len_of(line) && line[x] != U' ') ++x;
    while (x < len_of(line) && line[x] == U' ') ++x;
    cx = x;
}
