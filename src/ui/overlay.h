// Word wrap of the scrolling viewer's text.
#pragma once

#include "core/types.h"

#include <vector>

// Breaks each entry at single blanks into rows of at most `width` screen
// cells (a longer word stands alone). Leading blanks vanish; an empty entry gives
// one empty row and an entry of blanks only gives none.
std::vector<Text> wrap_overlay_lines(const std::vector<Text>& lines_in, int width);
