// Shared pieces of the layout: the margin and the soft-wrap walk.
#pragma once

#include "core/types.h"
#include "layout/cells.h"
#include "tables/constants.h"

#include <algorithm>
#include <string_view>

// A list item ("- " and at least one more character) hangs its continuation
// rows two columns in, under the first character after the marker.
inline bool starts_with_marker(const Text& line) { return line.starts_with(LIST_ITEM_PREFIX); }
inline bool is_list_item(const Text& line) { return line.size() > 2 && starts_with_marker(line); }

// Cuts text into rows of at most width cells (width >= 1) and calls
// emit(position, length) for each, in code points. A row ends at the last
// space that fits (the space itself is dropped) or, when there is none past
// the row's first character, hard at the width. A character is never parted
// from the combining marks drawn in its cell, and a wide character that would
// cross the right edge starts the next row; one that cannot fit even alone
// gets a row of its own.
template <class Emit>
void wrap_rows(std::u32string_view s, int width, Emit&& emit) {
    const size_t n = s.size();
    // A space that carries a combining mark is not a place to break.
    auto breakable = [&](size_t k) { return s[k] == U' ' && (k + 1 >= n || terminal_width(s[k + 1]) != 0); };
    size_t p = 0;
    for (;;) {
        CellWalker walk(s, p);
        int cells = 0;
        size_t i = n;  // the first character that does not fit
        for (;;) {
            walk.skip_simple(n, width - cells, cells);
            if (walk.done()) break;
            size_t at = walk.pos();
            int c = walk.next().cells;
            if (cells + c > width && at > p) {  // a row holds at least one character
                i = at;
                break;
            }
            cells += c;
        }
        if (i == n) break;
        size_t k = i;
        while (k > p && !breakable(k)) --k;
        if (k > p) {
            emit(p, k - p);
            p = k + 1;
        } else {
            emit(p, i - p);
            p = i;
        }
    }
    emit(p, n - p);
}
