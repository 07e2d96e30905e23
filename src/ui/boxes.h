// Geometry shared by the centred question box and the centred notice.
#pragma once

#include "core/types.h"

#include <algorithm>

namespace boxes {

// Rounds towards minus infinity, so a screen shorter than the box puts its
// top row above the screen instead of on it.
constexpr int floor_div(int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Top row and left column of a three-row box `bw` wide on an h x w screen.
constexpr int box_top(int h) { return floor_div(h - 3, 2); }
constexpr int box_left(int w, int bw) { return floor_div(w - bw, 2); }

// The horizontal rule of a box, cut to the columns left on the screen.
inline Text rule(int bw, int room) { return Text(std::max(0, std::min(bw, room)), U'\u2500'); }

}  // namespace boxes
