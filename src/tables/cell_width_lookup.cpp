#include "tables/cell_widths.h"

#include <algorithm>
#include <array>

namespace {

int search(char32_t c) {
    const CellWidthRange* end = CELL_WIDTH_RANGES + CELL_WIDTH_RANGE_COUNT;
    const CellWidthRange* r =
        std::lower_bound(CELL_WIDTH_RANGES, end, c, [](const CellWidthRange& a, char32_t v) { return a.hi < v; });
    if (r == end || r->lo > c) return 1;
    switch (r->kind) {
        case CELLS_ZERO: return 0;
        case CELLS_WIDE: return 2;
        case CELLS_NONPRINT: break;
    }
    return -1;
}

// Every text of the living languages sits in the first plane: one byte per
// character there makes a CJK page cost no more than a Latin one.
using PlaneTable = std::array<signed char, 0x10000>;

const PlaneTable& first_plane() {
    static const PlaneTable table = [] {
        PlaneTable t;
        t.fill(1);
        for (char32_t c = 0; c < 0xA0; ++c) t[c] = (c >= 0x20 && c < 0x7F) ? 1 : -1;
        for (size_t i = 0; i < CELL_WIDTH_RANGE_COUNT && CELL_WIDTH_RANGES[i].lo < 0x10000; ++i) {
            const CellWidthRange& r = CELL_WIDTH_RANGES[i];
            for (char32_t c = r.lo; c <= r.hi && c < 0x10000; ++c) t[c] = static_cast<signed char>(search(c));
        }
        return t;
    }();
    return table;
}

}  // namespace

int terminal_width_lookup(char32_t c) {
    if (c < 0x10000) return first_plane()[c];
    if (c > 0x10FFFF) return -1;
    return search(c);
}
