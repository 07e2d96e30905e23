#include "formats/plain_text.h"

#include "platform/fs.h"
#include "platform/utf8.h"

namespace {

bool is_line_end(char32_t c) {
    switch (c) {
    case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x1C: case 0x1D: case 0x1E:
    case 0x85: case 0x2028: case 0x2029:
        return true;
    default:
        return false;
    }
}

}  // namespace

DocumentContent read_plain_text(const std::string& path) {
    Text text = utf8_decode_replace(read_regular_file(path));
    DocumentContent doc;
    doc.lines.clear();
    size_t start = 0, i = 0;
    while (i < text.size()) {
        if (!is_line_end(text[i])) {
            ++i;
            continue;
        }
        doc.lines.emplace_back(text, start, i - start);
        i += (text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ? 2 : 1;
        start = i;
    }
    if (start < text.size() || doc.lines.empty()) doc.lines.emplace_back(text, start);
    doc.fmt_lines.assign(doc.lines.size(), SpanList());
    return doc;
}

void write_plain_text(const std::vector<Text>& lines, const std::string& dest_path) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) out += '\n';
        out += utf8_encode(lines[i]);
    }
    atomic_write_file(dest_path, out);
}
