#include "input/config_text.h"

#include "core/whitespace.h"
#include "platform/utf8.h"

#include <cstdio>

Text config_strip(const Text& s) { return strip_space(s); }

std::string config_strip(std::string_view s) {
    size_t a = 0, b = s.size();
    auto sp = [&](size_t i) { return is_unicode_space(static_cast<unsigned char>(s[i])); };
    while (a < b && sp(a)) ++a;
    while (b > a && sp(b - 1)) --b;
    return std::string(s.substr(a, b - a));
}

std::vector<Text> config_split_lines(const Text& s) {
    std::vector<Text> out;
    Text cur;
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c == U'\n' || c == U'\r') {
            if (c == U'\r' && i + 1 < s.size() && s[i + 1] == U'\n') ++i;
            out.push_back(std::move(cur));
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    if (!cur.empty()) out.push_back(std::move(cur));
    return out;
}

bool config_decode_lines(std::string_view bytes, std::vector<Text>& lines, size_t* bad_offset) {
    try {
        lines = config_split_lines(utf8_decode(bytes));
        return true;
    } catch (const Utf8Error& e) {
        if (bad_offset) *bad_offset = e.offset;
        // Keep only the lines that ended before the bad byte.
        Text good = utf8_decode(bytes.substr(0, e.offset));
        size_t end = good.find_last_of(U"\r\n");
        lines = end == Text::npos ? std::vector<Text>{} : config_split_lines(good.substr(0, end + 1));
        return false;
    }
}

namespace {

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
