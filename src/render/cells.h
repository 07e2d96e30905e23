// What the terminal is given for a piece of text: exactly one cell per code
// point, so that columns and the cursor stay where the layout put them.
#pragma once

#include "core/types.h"

#include <string_view>

// A tab shows as a space; control characters, NUL, and characters that a
// terminal would draw in two cells or in none show as one visible substitute.
char32_t display_cell(char32_t c);
Text display_cells(std::u32string_view text);
