// Chapters start at lines beginning "# "; folding hides a chapter's body.
#include "core/editor.h"
#include "core/whitespace.h"
#include "edit/helpers.h"

#include "platform/utf8.h"

#include <algorithm>
#include <string>

std::optional<int> Editor::_find_chapter_header(int ly) const {
    // Clamping lets a cursor past the last line still search from the last line upwards; on an
    // empty document ly becomes -1 and the loop finds nothing.
    ly = std::min(ly, static_cast<int>(lines.size()) - 1);
    for (int i = ly; i >= 0; --i) {
        if (edit::is_heading(lines[i])) return i;
    }
    return std::nullopt;
}

std::optional<std::pair<int, int>> Editor::_chapter_body_range(int header_ly) const {
    // The body runs from the line after the header to the line before the next heading, or to the
    // document's end; a header followed at once by another heading, or on the last line, has no
    // body.
    int first = std::max(header_ly + 1, 0);
    int last = static_cast<int>(lines.size()) - 1;
    for (int i = first; i <= last; ++i) {
        if (edit::is_heading(lines[i])) {
            last = i - 1;
            break;
        }
    }
    if (first > last) return std::nullopt;
    return std::pair{first, last};
}

// Folds are keyed by the header's line index, so this is true only while the cursor sits on a
// folded header line itself.
bool Editor::_cursor_on_folded_chapter() const { return _folded_chapters.count(cy) > 0; }

namespace {

Text chapter_title(const Text& heading) {
    // Skips the first two characters, the heading marker, before stripping; a heading with nothing
    // after it gets a placeholder title.
    Text title = strip_space(std::u32string_view(heading).substr(2));
    return title.empty() ? Text(U"(untitled)") : title;
}

}  // namespace

void Editor::do_fold_chapter() {
    auto h = _find_chapter_header(cy);
    if (!h) {
        _show_message(U"Not inside a chapter (chapters start with '# ').");
        return;
    }
    Text title = chapter_title(lines[*h]);
    if (_folded_chapters.count(*h)) {
        _folded_chapters.erase(*h);
        _show_message(U"Chapter unfolded: " + title);
    } else {
        _folded_chapters.insert(*h);
        _show_message(U"Chapter folded: " + title);
        // The cursor moves onto the header, as the body line it was on is now hidden; cx is
        // clamped to the header's length.
        if (cy != *h) {
            cy = *h;
            cx = std::min(cx, static_cast<int>(lines[*h].size()));
        }
    }
    // The fold set changes which rows are laid out, so rows are invalidated before the view is
    // scrolled to the cursor.
    _invalidate_rows();
    _ensure_cursor_visible();
}

void Editor::do_fold_all_chapters() {
    std::vector<int> headings;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        if (edit::is_heading(lines[i])) headings.push_back(i);
    }
    if (headings.empty()) {
        _show_message(U"No chapters found (chapters start with '# ').");
        return;
    }
    Text count = T(std::to_string(headings.size()));
    // If any chapter is open, every chapter is folded; only when all are already folded are they
    // all unfolded, which clears the whole set.
    bool all_folded = std::all_of(headings.begin(), headings.end(), [&](int h) { return _folded_chapters.count(h) > 0; });
    if (!all_folded) {
        _folded_chapters.insert(headings.begin(), headings.end());
        // A cursor already on a header stays put; one in a body moves to its chapter's header, and
        // one above the first heading has no header and stays.
        if (!_folded_chapters.count(cy)) {
            if (auto h = _find_chapter_header(cy)) {
                cy = *h;
                cx = std::min(cx, static_cast<int>(lines[*h].size()));
            }
        }
        _show_message(U"All " + count + U" chapters folded.");
    } else {
        _folded_chapters.clear();
        _show_message(U"All " + count + U" chapters unfolded.");
    }
    _invalidate_rows();
    _ensure_cursor_visible();
}
