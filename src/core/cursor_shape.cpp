/*
 * Maps a lower-case shape name and blink flag to cursor codes; a steady "bar", for example, gives
 * 5+1 = 6 and 2+16 = 18.
 */
#include "core/cursor_shape.h"

int cursor_decscusr(const std::string& shape_lower, bool blink) {
    int base = shape_lower == "underline" ? 3 : shape_lower == "bar" ? 5 : 1;
    return blink ? base : base + 1;
}

int console_cursor_code(const std::string& shape_lower, bool blink) {
    int v = (shape_lower == "underline" || shape_lower == "bar") ? 2 : 6;
    return blink ? v : v + 16;
}
