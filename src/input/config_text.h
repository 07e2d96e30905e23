// Text helpers shared by the configuration readers: the white space that
// trimming removes, line splitting, and the quoted form used in warnings.
#pragma once

#include "core/types.h"

#include <string>
#include <string_view>
#include <vector>

// Trimmed of the program's one set of white space (core/whitespace.h).
Text config_strip(const Text& s);
std::string config_strip(std::string_view s);  // bytes taken as Latin-1

// Splits at LF, CR LF and lone CR. A final line terminator does not start
// another line, so "a\n" is one line and "" is none.
std::vector<Text> config_split_lines(const Text& s);

// Decodes as much of bytes as is valid UTF-8, up to the last complete line
// before the first bad byte. Returns false when a bad byte was found.
bool config_decode_lines(std::string_view bytes, std::vector<Text>& lines, size_t* bad_offset = nullptr);
// The same lines left as UTF-8 (views into bytes), for files too large to
// widen whole.
bool config_byte_lines(std::string_view bytes, std::vector<std::string_view>& lines, size_t* bad_offset = nullptr);
// Valid UTF-8 trimmed of the same white space as config_strip.
std::string_view config_strip_utf8(std::string_view utf8);

// The quoted form of a text for messages: 'save', "it's", with backslash
// escapes for quotes, backslashes and characters that cannot be shown.
std::string config_quote(const Text& s);
