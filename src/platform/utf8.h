// UTF-8 at every boundary: files, clipboard, keys, terminal.
#pragma once

#include "core/types.h"

#include <stdexcept>
#include <string>
#include <string_view>

struct Utf8Error : std::runtime_error {
    using std::runtime_error::runtime_error;
    size_t offset = 0;  // byte offset of the first bad byte
};

// Strict decoding: throws Utf8Error on any malformed, overlong, surrogate or
// out-of-range sequence.
Text utf8_decode(std::string_view bytes);
// Length of the longest prefix of bytes that is valid UTF-8.
size_t utf8_valid_length(std::string_view bytes);
// Length of the malformed sequence that starts bytes (at least 1, bytes not
// empty): what the lenient decoding replaces by one U+FFFD.
size_t utf8_malformed_length(std::string_view bytes);
// Lenient decoding: every malformed sequence becomes one U+FFFD.
Text utf8_decode_replace(std::string_view bytes);
// The same; sets replaced when a sequence was replaced (never clears it).
Text utf8_decode_replace(std::string_view bytes, bool& replaced);
// Encoding: surrogates and values past U+10FFFF are written as U+FFFD.
std::string utf8_encode(const Text& text);
std::string utf8_encode(char32_t cp);
// How many bytes utf8_encode writes for the text, without writing them.
size_t utf8_encoded_size(const Text& text);
// Text from plain ASCII/UTF-8 source literals (convenience for messages).
inline Text T(std::string_view utf8) { return utf8_decode_replace(utf8); }

// The bytes cut to at most max without splitting a character.
std::string utf8_cut(std::string_view bytes, size_t max);

// Length of the sequence a lead byte starts (1..4), or 0 for a byte that
// cannot start one (a continuation byte, 0xC0, 0xC1, 0xF5..0xFF).
int utf8_sequence_length(unsigned char lead);
// Whether the bytes gathered so far form a complete, valid character; sets cp.
// Returns 1 complete, 0 needs more bytes, -1 invalid.
int utf8_try_complete(std::string_view bytes, char32_t& cp);
