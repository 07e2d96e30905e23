// The white space that word counting and trimming agree on: the full Unicode
// set, not just ASCII, so that a no-break space separates words too.
#pragma once

#include "core/types.h"

#include <string_view>

constexpr bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 ||
           c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

// Number of maximal runs of non-space characters.
int count_words(std::u32string_view text);

// The text without its trailing white space.
Text rstrip_space(std::u32string_view text);
// The text without white space at either end.
Text strip_space(std::u32string_view text);
