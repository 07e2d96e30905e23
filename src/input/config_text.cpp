/*
 * Splits configuration text into lines, strips whitespace, and quotes values, for decoded Text and
 * raw UTF-8 bytes alike. split_lines is the single line rule behind config_split_lines and
 * config_byte_lines. config_decode_lines decodes the byte lines one by one, so a file with a bad
 * byte yields only the lines that ended before it. config_quote goes the other way, writing Text
 * as a quoted literal with escapes.
 */
#include "input/config_text.h"

#include "core/whitespace.h"
#include "platform/utf8.h"

#include <cstdio>

Text config_strip(const Text& s) { return strip_space(s); }

// Tests each byte on its own as a code point below 256; the ends move inward until a byte is not a
// space. An all-space or empty view gives an empty string.
std::string config_strip(std::string_view s) {
    size_t a = 0, b = s.size();
    auto sp = [&](size_t i) { return is_unicode_space(static_cast<unsigned char>(s[i])); };
    while (a < b && sp(a)) ++a;
    while (b > a && sp(b - 1)) --b;
    return std::string(s.substr(a, b - a));
}

namespace {

// The line rule for decoded and raw text alike: lines end at LF, CR LF and a
// lone CR, and a final line end starts no further line.
template <class View, class Take>
void split_lines(View s, Take take) {
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\n' && s[i] != '\r') continue;
        take(s.substr(start, i - start));
        // CR LF counts as one line end. "a\r\nb" gives "a" and "b", while "a\n\n" gives "a" and
        // "". Empty input gives no lines.
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < s.size()) take(s.substr(start));
}

}  // namespace

std::vector<Text> config_split_lines(const Text& s) {
    std::vector<Text> out;
    split_lines(std::u32string_view(s), [&](std::u32string_view line) { out.emplace_back(line); });
    return out;
}

// Returns true only when every byte is valid UTF-8. bad_offset is written only otherwise. The
// views point into bytes, so bytes must outlive lines.
bool config_byte_lines(std::string_view bytes, std::vector<std::string_view>& lines, size_t* bad_offset) {
    lines.clear();
    const size_t valid = utf8_valid_length(bytes);
    std::string_view good = bytes.substr(0, valid);
    if (valid < bytes.size()) {
        if (bad_offset) *bad_offset = valid;
        // Keep only the lines that ended before the bad byte.
        size_t end = good.find_last_of("\r\n");
        // Example: "k=1\nk=2\xFF" has valid = 7, and the last line end before it is at 3, so only
        // "k=1" is kept. With no line end before the bad byte, no lines come back.
        good = end == std::string_view::npos ? std::string_view() : good.substr(0, end + 1);
    }
    split_lines(good, [&](std::string_view line) { lines.push_back(line); });
    return valid == bytes.size();
}

bool config_decode_lines(std::string_view bytes, std::vector<Text>& lines, size_t* bad_offset) {
    std::vector<std::string_view> raw;
    bool whole = config_byte_lines(bytes, raw, bad_offset);
    lines.clear();
    lines.reserve(raw.size());
    for (std::string_view line : raw) lines.push_back(utf8_decode(line));
    return whole;
}

// Strips whole UTF-8 sequences that decode to a space, and only when utf8_try_complete reports 1.
// Stripping stops at the first incomplete or non-space sequence at either end.
std::string_view config_strip_utf8(std::string_view s) {
    auto space_at = [&](size_t i, size_t len) {
        char32_t cp = 0;
        return len > 0 && i + len <= s.size() && utf8_try_complete(s.substr(i, len), cp) == 1 &&
               is_unicode_space(cp);
    };
    size_t a = 0, b = s.size();
    while (a < b) {
        size_t len = static_cast<size_t>(utf8_sequence_length(static_cast<unsigned char>(s[a])));
        if (!space_at(a, len)) break;
        a += len;
    }
    while (b > a) {
        size_t lead = b - 1;
        while (lead > a && (static_cast<unsigned char>(s[lead]) & 0xC0) == 0x80) --lead;
        if (!space_at(lead, b - lead)) break;
        b = lead;
    }
    return s.substr(a, b - a);
}

namespace {

// False for C0 and C1 controls, soft hyphen, space and format marks, surrogates and BMP private
// use, noncharacters ending in FFFE or FFFF, and planes 15 and 16. config_quote escapes these.
bool printable(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0xAD) return false;
    if (c == 0x061C || c == 0x180E || c == 0x1680 || c == 0xFEFF) return false;
    if ((c >= 0x2000 && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F)) return false;
    if ((c >= 0x205F && c <= 0x206F) || c == 0x3000) return false;
    if ((c >= 0xD800 && c <= 0xF8FF) || (c >= 0xFFF9 && c <= 0xFFFB)) return false;
    if ((c & 0xFFFE) == 0xFFFE || c >= 0xF0000) return false;
    return true;
}

}  // namespace

std::string config_quote(const Text& s) {
    char32_t q = U'\'';
    // Double quotes are used only when the text holds a single quote and no double quote, so
    // "it's" needs no escape. Text with both kinds keeps single quotes and escapes each one.
    if (s.find(U'\'') != Text::npos && s.find(U'"') == Text::npos) q = U'"';
    std::string out(1, static_cast<char>(q));
    char buf[16];
    for (char32_t c : s) {
        if (c == q || c == U'\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == U'\t') {
            out += "\\t";
        } else if (c == U'\n') {
            out += "\\n";
        } else if (c == U'\r') {
            out += "\\r";
        } else if (printable(c)) {
            out += utf8_encode(c);
        } else {
            if (c < 0x100) std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(c));
            else if (c < 0x10000) std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
            else std::snprintf(buf, sizeof buf, "\\U%08x", static_cast<unsigned>(c));
            out += buf;
        }
    }
    out += static_cast<char>(q);
    return out;
}
