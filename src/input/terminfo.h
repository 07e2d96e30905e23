// Terminfo string notation (\E, ^X, octal escapes) to bytes.
#pragma once

#include <string>
#include <string_view>

std::string decode_terminfo_string(std::string_view s);
