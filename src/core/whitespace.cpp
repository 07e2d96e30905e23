/*
 * Counts words and trims text using the Unicode white-space set of is_unicode_space.
 */
#include "core/whitespace.h"

int count_words(std::u32string_view text) {
    int words = 0;
    bool in_word = false;
    for (char32_t c : text) {
        // Letters and punctuation of ASCII first: no table walk for them.
        bool space = (c > 0x20 && c < 0x85) ? false : is_unicode_space(c);
        if (!space && !in_word) ++words;
        in_word = !space;
    }
    return words;
}

Text rstrip_space(std::u32string_view text) {
    size_t end = text.size();
    while (end > 0 && is_unicode_space(text[end - 1])) --end;
    return Text(text.substr(0, end));
}

Text strip_space(std::u32string_view text) {
    size_t begin = 0;
    while (begin < text.size() && is_unicode_space(text[begin])) ++begin;
    // Leading space is skipped here, and trailing space is removed by rstrip_space.
    return rstrip_space(text.substr(begin));
}
