// Terminal cell widths of the characters from U+00A0 on that do not take
// exactly one cell, as sorted, disjoint ranges (generated data).
#pragma once

#include <cstddef>
#include <cstdint>

enum CellWidthKind : uint8_t {
    CELLS_ZERO,      // combining marks and other characters drawn inside the cell before them
    CELLS_WIDE,      // two cells
    CELLS_NONPRINT,  // unassigned, surrogates, separators: nothing a terminal can draw
};

struct CellWidthRange {
    char32_t lo, hi;
    CellWidthKind kind;
};

extern const CellWidthRange CELL_WIDTH_RANGES[];
extern const size_t CELL_WIDTH_RANGE_COUNT;

// Cells a terminal gives one character, as the C library's wcwidth() answers
// in a UTF-8 locale: 0, 1 or 2, or -1 for a control or anything it cannot
// draw. Plain ASCII and the Latin letters need no table at all.
int terminal_width_lookup(char32_t c);
// Printable ASCII, the Latin letters, dashes and quotes, box drawing: one
// cell each, drawn as themselves. Most text is nothing else, so counting it
// needs no table.
inline bool is_plain_narrow(char32_t c) {
    return (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c < 0x300) || (c >= 0x2010 && c <= 0x2027) ||
           (c >= 0x2500 && c <= 0x257F);
}
inline int terminal_width(char32_t c) {
    if (is_plain_narrow(c)) return 1;
    if (c < 0xA0) return -1;
    return terminal_width_lookup(c);
}
