/*
 * Converts between UTF-8 bytes and Text (one char32_t per code point) under one rule set:
 * decode_one accepts only shortest-form, non-surrogate sequences up to U+10FFFF, and bad_run
 * decides how many bytes a single U+FFFD stands for. Strict and lenient decoding and the
 * valid-prefix scan share the same eight-bytes-at-a-time ASCII skip before falling back to
 * decode_one. utf8_try_complete lets a caller feed a character byte by byte. The encoders write
 * U+FFFD for anything decode_one would refuse, and utf8_encoded_size must count by the same rule.
 */
#include "platform/utf8.h"

#include <cstdint>
#include <cstring>

namespace {

// Decodes one character at bytes[i]; returns its length, or 0 when malformed.
int decode_one(std::string_view bytes, size_t i, char32_t& cp) {
    auto b = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
    unsigned char c = b(i);
    int len = utf8_sequence_length(c);
    if (len == 0) return 0;
    if (len == 1) { cp = c; return 1; }
    if (i + len > bytes.size()) {
        // Check what is there, so a truncated sequence reports at its start.
        return 0;
    }
    // The mask keeps the payload bits of the lead: for len 2 it is 0x7F >> 2 = 0x1F, the five x
    // bits of 110xxxxx; for len 3 it is 0x0F and for len 4 it is 0x07.
    char32_t v = c & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        unsigned char cc = b(i + k);
        if ((cc & 0xC0) != 0x80) return 0;
        v = (v << 6) | (cc & 0x3F);
    }
    // Smallest value each length may carry. For example, C1 81 is never reached here, but E0 81 81
    // decodes to 0x41, which is below 0x800 and so is refused as overlong.
    static const char32_t min_for_len[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (v < min_for_len[len] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    cp = v;
    return len;
}

// Length of the maximal invalid prefix to replace by one U+FFFD (at least 1).
size_t bad_run(std::string_view bytes, size_t i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    int len = utf8_sequence_length(c);
    if (len <= 1) return 1;
    // The second byte's valid range depends on the lead (no overlongs,
    // surrogates or values past U+10FFFF), so "ED A0 80" is three bad bytes.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c == 0xE0) lo = 0xA0;
    else if (c == 0xED) hi = 0x9F;
    else if (c == 0xF0) lo = 0x90;
    else if (c == 0xF4) hi = 0x8F;
    size_t k = 1;
    // Stops at the first byte that could not continue the sequence, or at the end of the input.
    // For example, E2 82 41 gives 2, so the 41 is decoded on its own afterwards.
    while (k < static_cast<size_t>(len) && i + k < bytes.size()) {
        unsigned char cc = static_cast<unsigned char>(bytes[i + k]);
        if (k == 1 ? (cc < lo || cc > hi) : (cc & 0xC0) != 0x80) break;
        ++k;
    }
    return k;
}

}  // namespace

int utf8_sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xC2) return 0;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    if (lead < 0xF5) return 4;
    return 0;
}

int utf8_try_complete(std::string_view bytes, char32_t& cp) {
    if (bytes.empty()) return 0;
    int len = utf8_sequence_length(static_cast<unsigned char>(bytes[0]));
    if (len == 0) return -1;
    // Only the 10xxxxxx pattern of the bytes seen so far is checked here. The overlong, surrogate
    // and range rules are applied by decode_one once all len bytes are present.
    for (size_t k = 1; k < bytes.size() && k < static_cast<size_t>(len); ++k) {
        if ((static_cast<unsigned char>(bytes[k]) & 0xC0) != 0x80) return -1;
    }
    if (bytes.size() < static_cast<size_t>(len)) return 0;
    // Extra bytes after a complete sequence mean the caller did not stop at a character boundary.
    if (bytes.size() > static_cast<size_t>(len)) return -1;
    return decode_one(bytes, 0, cp) == len ? 1 : -1;
}

namespace {

// A 64-bit word ANDed with this mask is zero only when all eight bytes are below 0x80.
constexpr uint64_t HIGH_BITS = 0x8080808080808080ULL;

uint64_t load8(const char* p) {
    uint64_t v;
    // Copying into an integer reads eight bytes from any alignment without breaking aliasing
    // rules.
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Decodes the bytes; a malformed sequence is replaced by U+FFFD (and noted in
// replaced, when given), or raises Utf8Error in strict mode.
Text decode(std::string_view bytes, bool strict, bool* replaced = nullptr) {
    // Each character consumes at least one byte, so o never passes i, and the buffer sized to the
    // byte count always has room.
    Text out(bytes.size(), U'\0');
    size_t o = 0;
    size_t i = 0;
    while (i < bytes.size()) {
        // Most text is ASCII: widen eight bytes at a time while it lasts.
        while (i + 8 <= bytes.size() && (load8(bytes.data() + i) & HIGH_BITS) == 0) {
            for (int k = 0; k < 8; ++k) out[o + k] = static_cast<unsigned char>(bytes[i + k]);
            i += 8;
            o += 8;
        }
        if (i >= bytes.size()) break;
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) { out[o++] = c; ++i; continue; }
        char32_t cp;
        int n = decode_one(bytes, i, cp);
        if (n == 0) {
            if (strict) {
                // The offset is the index of the first byte of the rejected sequence, both in the
                // message and in the offset field.
                Utf8Error e("invalid UTF-8 at byte " + std::to_string(i));
                e.offset = i;
                throw e;
            }
            if (replaced) *replaced = true;
            out[o++] = 0xFFFD;
            i += bad_run(bytes, i);
            continue;
        }
        out[o++] = cp;
        i += n;
    }
    out.resize(o);  // never more characters than bytes
    return out;
}

}  // namespace

// Returns the index of the first byte where decode_one fails, so a truncated character at the end
// of the input is excluded from the valid prefix.
size_t utf8_valid_length(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        while (i + 8 <= bytes.size() && (load8(bytes.data() + i) & HIGH_BITS) == 0) i += 8;
        if (i >= bytes.size()) break;
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t cp;
        int n = decode_one(bytes, i, cp);
        if (n == 0) return i;
        i += static_cast<size_t>(n);
    }
    return bytes.size();
}

// The caller must pass non-empty bytes, because bad_run reads bytes[0] unchecked.
size_t utf8_malformed_length(std::string_view bytes) { return bad_run(bytes, 0); }

Text utf8_decode(std::string_view bytes) { return decode(bytes, true); }

Text utf8_decode_replace(std::string_view bytes) { return decode(bytes, false); }

Text utf8_decode_replace(std::string_view bytes, bool& replaced) { return decode(bytes, false, &replaced); }

std::string utf8_encode(char32_t cp) {
    std::string out;
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        // For example, U+00E9 gives 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    return out;
}

size_t utf8_encoded_size(const Text& text) {
    size_t n = 0;
    for (char32_t cp : text) {
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
        // A substituted U+FFFD counts as three bytes, which matches what utf8_encode writes.
        n += cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    }
    return n;
}

std::string utf8_encode(const Text& text) {
    std::string out;
    // The character count is a lower bound on the byte count, and it is exact for ASCII.
    out.reserve(text.size());
    for (char32_t cp : text) {
        if (cp < 0x80) out.push_back(static_cast<char>(cp));
        else out += utf8_encode(cp);
    }
    return out;
}

std::string utf8_cut(std::string_view bytes, size_t max) {
    if (bytes.size() <= max) return std::string(bytes);
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80) --n;
    return std::string(bytes.substr(0, n));
}
