// ASCII-only case folding, for the places that compare case-blind by rule
// (extensions, setting values, key names, answer letters) and must not
// depend on the locale.
#pragma once

#include "core/types.h"

#include <string>

constexpr char32_t ascii_lower(char32_t c) { return (c >= U'A' && c <= U'Z') ? c + 32 : c; }
constexpr char32_t ascii_upper(char32_t c) { return (c >= U'a' && c <= U'z') ? c - 32 : c; }

inline std::string ascii_lower(std::string s) {
    for (char& c : s) c = static_cast<char>(ascii_lower(static_cast<char32_t>(static_cast<unsigned char>(c))));
    return s;
}
inline std::string ascii_upper(std::string s) {
    for (char& c : s) c = static_cast<char>(ascii_upper(static_cast<char32_t>(static_cast<unsigned char>(c))));
    return s;
}
inline Text ascii_lower(Text s) {
    for (char32_t& c : s) c = ascii_lower(c);
    return s;
}
inline Text ascii_upper(Text s) {
    for (char32_t& c : s) c = ascii_upper(c);
    return s;
}
