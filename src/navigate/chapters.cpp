// Chapters start at lines beginning "# "; folding hides a chapter's body.
#include "core/editor.h"

#include <algorithm>

namespace {

bool is_heading(const Text& line) { return line.size() >= 2 && line[0] == U'#' && line[1] == U' '; }

}  // namespace

std::optional<int> Editor::_find_chapter_header(int ly) const {
    ly = std::min(ly, static_cast<int>(lines.size()) - 1);
    for (int i = ly; i >= 0; --i) {
        if (is_heading(lines[i])) return i;
    }
    return std::nullopt;
}

std::optional<std::pair<int, int>> Editor::_chapter_body_range(int header_ly) const {
    int first = std::max(header_ly + 1, 0);
    int last = static_cast<int>(lines.size()) - 1;
    for (int i = first; i <= last; ++i) {
        if (is_heading(lines[i])) {
            last = i - 1;
            break;
        }
    }
    if (first > last) return std::nullopt;
    return std::pair{first, last};
}

bool Editor::_cursor_on_folded_chapter() const { return _folded_chapters.count(cy) > 0; }
