// Line-level edits: Enter with list continuation, line deletion, page breaks.
#include "core/editor.h"
#include "edit/helpers.h"

namespace {

const Text PAGE_BREAK_ADDED = U"Page break added (ODT only)";

}  // namespace

// Cuts line ly at col into two lines; the marks of the lines behind it move
// down, the cut line keeps its own.
void Editor::_split_line_at(int ly, int col) {
    Text rest = lines[ly].substr(col);
    lines[ly].resize(col);
    lines.insert(lines.begin() + ly + 1, std::move(rest));
    auto [left, right] = _fmt_split_line(ly, col);
    fmt_lines[ly] = std::move(left);
    fmt_lines.insert(fmt_lines.begin() + ly + 1, std::move(right));
    edit::remap_marks(pagebreak_lines, ly + 1, ly + 2);
}

void Editor::insert_newline() {
    _push_undo(cy, cy + 1);
    _split_line_at(cy, cx);
    int c = cy;
    cy += 1;
    cx = 0;
    modified = true;
    message.clear();
    const Text& left = lines[cy - 1];
    if (left.starts_with(LIST_ITEM_PREFIX) || left == U"-") {
        lines[cy].insert(0, LIST_ITEM_PREFIX);
        for (int i = 0; i < 2; ++i) {
            _fmt_insert_char(cy, cx, 0);
            cx += 1;
        }
    }
    _update_map_lines(c, c + 1, 2);
    _folds_follow(c + 1, c + 2);
    _finalize_undo(cy + 1);
}

void Editor::delete_line() {
    if (_cursor_on_folded_chapter()) {
        _show_message(MSG_CHAPTER_FOLDED);
        return;
    }
    _push_undo_bulk();
    if (lines.size() == 1) {
        lines[0].clear();
        fmt_lines[0] = SpanList();
        pagebreak_lines.erase(0);
        cx = 0;
        modified = true;
        message.clear();
        _update_map_lines(0, 1, 1);
        _folds_follow(1, 1);
        _finalize_undo_bulk();
        return;
    }
    int d = cy;
    lines.erase(lines.begin() + d);
    fmt_lines.erase(fmt_lines.begin() + d);
    edit::remap_marks(pagebreak_lines, d + 1, d);
    if (cy >= static_cast<int>(lines.size())) cy = static_cast<int>(lines.size()) - 1;
    cx = 0;
    modified = true;
    message.clear();
    _update_map_lines(d, d + 1, 0);
    _folds_follow(d + 1, d);
    _finalize_undo_bulk();
}

void Editor::insert_pagebreak() {
    _push_undo_bulk();
    if (cx == 0 && cy > 0) {
        int d = cy;
        pagebreak_lines.insert(d);
        _show_message(PAGE_BREAK_ADDED);
        modified = true;
        if (cy < static_cast<int>(lines.size()) - 1) {
            cy += 1;
        } else {
            lines.emplace_back();
            fmt_lines.emplace_back();
            cy += 1;
            cx = 0;
            _update_map_lines(cy, cy, 1);
        }
        _update_map_lines(d, d + 1, 1);
        _finalize_undo_bulk();
        return;
    }
    int c = cy;
    _split_line_at(cy, cx);
    cy += 1;
    cx = 0;
    pagebreak_lines.insert(cy);
    _show_message(PAGE_BREAK_ADDED);
    modified = true;
    _update_map_lines(c, c + 1, 2);
    _folds_follow(c + 1, c + 2);
    _finalize_undo_bulk();
}
