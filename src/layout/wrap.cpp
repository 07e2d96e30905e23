// Soft word wrap of one line. Depends only on its arguments, so an edited line
// can be wrapped again without looking at the rest of the document.
#include "core/editor.h"
#include "layout/layout.h"

std::vector<LineChunk> Editor::_chunks_for_line(const Text& line, int width) {
    width = std::max(1, width);
    std::vector<LineChunk> chunks;
    if (is_list_item(line)) {
        std::u32string_view body(line);
        body.remove_prefix(2);
        wrap_rows(body, std::max(1, width - 2), [&](size_t pos, size_t len) {
            if (chunks.empty())
                chunks.push_back({0, static_cast<int>(len) + 2});
            else
                chunks.push_back({static_cast<int>(pos) + 2, static_cast<int>(len)});
        });
    } else {
        wrap_rows(line, width, [&](size_t pos, size_t len) {
            chunks.push_back({static_cast<int>(pos), static_cast<int>(len)});
        });
    }
    return chunks;
}
