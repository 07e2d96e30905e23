// Shared pieces of the layout: the margin and the soft-wrap walk.
#pragma once

#include "core/types.h"
#include "tables/constants.h"

#include <string_view>

// A list item ("- " and at least one more character) hangs its continuation
// rows two columns in, under the first character after the marker.
inline bool starts_with_marker(const Text& line) { return line.starts_with(LIST_ITEM_PREFIX); }
inline bool is_list_item(const Text& line) { return line.size() > 2 && starts_with_marker(line); }

// Cuts text into rows of at most width characters (width >= 1) and calls
// emit(position, length) for each. A row ends at the last space that fits
// (the space itself is dropped) or, when there is none past the row's first
// character, hard at the width.
template <class Emit>
void wrap_rows(std::u32string_view s, int width, Emit&& emit) {
    const size_t w = static_cast<size_t>(width);
    const size_t n = s.size();
    size_t p = 0;
    while (n - p > w) {
        size_t k = p + w;
        while (k > p && s[k] != U' ') --k;
        if (k > p) {
            emit(p, k - p);
            p = k + 1;
        } else {
            emit(p, w);
            p += w;
        }
    }
    emit(p, n - p);
}
