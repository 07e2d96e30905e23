#include "formats/plain_text.h"

#include "platform/fs.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// The line ends: LF, VT, FF, CR, FS, GS, RS, NEL (C2 85), LS and PS (E2 80 A8/A9).
bool is_ascii_line_end(unsigned char c) {
    return (c >= 0x0A && c <= 0x0D) || (c >= 0x1C && c <= 0x1E);
}

// Length in bytes of the line end at bytes[i], 0 when there is none. CR LF is one.
size_t line_end_at(std::string_view b, size_t i) {
    unsigned char c = static_cast<unsigned char>(b[i]);
    if (c < 0x80) {
        if (!is_ascii_line_end(c)) return 0;
        return (c == '\r' && i + 1 < b.size() && b[i + 1] == '\n') ? 2 : 1;
    }
    // Neither C2 nor E2 can continue an earlier sequence, so these bytes are
    // always the characters they spell, whatever surrounds them.
    if (c == 0xC2) return (i + 1 < b.size() && static_cast<unsigned char>(b[i + 1]) == 0x85) ? 2 : 0;
    if (c == 0xE2 && i + 2 < b.size() && static_cast<unsigned char>(b[i + 1]) == 0x80) {
        unsigned char d = static_cast<unsigned char>(b[i + 2]);
        return (d == 0xA8 || d == 0xA9) ? 3 : 0;
    }
    return 0;
}

// True when none of the eight bytes can be a line end or start a character
// of more than one byte: plain ASCII text from 0x1F up.
bool plain_ascii8(const char* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    constexpr uint64_t ONES = 0x0101010101010101ULL, HIGH = 0x8080808080808080ULL;
    const uint64_t below_1f = (v - ONES * 0x1F) & ~v & HIGH;
    return ((v & HIGH) | below_1f) == 0;
}

}  // namespace

// Splits and decodes line by line as the blocks of the file arrive, so the
// whole file never exists a second time, as bytes or as one long text.
DocumentContent read_plain_text(const std::string& path) {
    DocumentContent doc;
    doc.lines.clear();
    std::string pending;  // the bytes from the start of the current line on
    size_t scanned = 0;   // pending[0, scanned) holds no line end
    auto take_lines = [&](bool at_end) {
        const std::string_view b(pending);
        // A line end is up to three bytes long (CR LF, NEL, LS, PS): short of
        // the end of the file, the last two bytes wait for the next block.
        const size_t limit = at_end ? b.size() : (b.size() > 2 ? b.size() - 2 : 0);
        size_t start = 0, i = scanned;
        while (i < limit) {
            while (i + 8 <= limit && plain_ascii8(b.data() + i)) i += 8;
            if (i >= limit) break;
            size_t end_len = line_end_at(b, i);
            if (end_len == 0) {
                ++i;
                continue;
            }
            doc.lines.push_back(utf8_decode_replace(b.substr(start, i - start), doc.bytes_not_utf8));
            i += end_len;
            start = i;
        }
        scanned = std::max(i, start) - start;
        pending.erase(0, start);
    };
    read_regular_file_blocks(path, [&](std::string_view block) {
        pending.append(block);
        take_lines(false);
    });
    take_lines(true);
    if (!pending.empty() || doc.lines.empty()) doc.lines.push_back(utf8_decode_replace(pending, doc.bytes_not_utf8));
    doc.fmt_lines.assign(doc.lines.size(), SpanList());
    return doc;
}

ContentProducer plain_text_producer(const std::vector<Text>& lines) {
    return [&lines](const ByteSink& put) {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i) put("\n");
            put(utf8_encode(lines[i]));
        }
    };
}
