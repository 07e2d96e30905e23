// The character keys: typing, Backspace and Delete, with the line joins they
// make at line boundaries. One undo record per keystroke, holding only the
// characters it changes.
#include "core/editor.h"
#include "edit/helpers.h"

void Editor::insert_char(char32_t ch) {
    _push_undo_chars(cy, cx, 0);
    lines[cy].insert(lines[cy].begin() + cx, ch);
    _fmt_insert_char(cy, cx, _cur_fmt);
    cx += 1;
    modified = true;
    message.clear();
    _update_map_lines(cy, cy + 1, 1);
    _finalize_undo(cy + 1);
}

// Appends line ly+1 to line ly, with its spans; the page-break and fold marks
// of the vanished line go, those behind it move up.
void Editor::_join_with_next(int ly) {
    int offset = static_cast<int>(lines[ly].size());
    _fmt_join_lines(ly, offset);
    fmt_lines.erase(fmt_lines.begin() + ly + 1);
    lines[ly] += lines[ly + 1];
    lines.erase(lines.begin() + ly + 1);
    edit::remap_marks(pagebreak_lines, ly + 2, ly + 1);
}

void Editor::backspace() {
    if (cx > 0) {
        const bool lone_marker = cx == 2 && lines[cy] == LIST_ITEM_PREFIX;
        _push_undo_chars(cy, lone_marker ? 0 : cx - 1, lone_marker ? 2 : 1);
        if (lone_marker) {
            // A lone list marker goes at once.
            lines[cy].clear();
            _fmt_delete_char(cy, 1);
            _fmt_delete_char(cy, 0);
            cx = 0;
        } else {
            lines[cy].erase(cx - 1, 1);
            _fmt_delete_char(cy, cx - 1);
            cx -= 1;
        }
        modified = true;
        message.clear();
        _update_map_lines(cy, cy + 1, 1);
        _finalize_undo(cy + 1);
    } else if (cy > 0) {
        _push_undo(cy - 1, cy + 1);
        int joint = static_cast<int>(lines[cy - 1].size());
        _join_with_next(cy - 1);
        cx = joint;
        cy -= 1;
        modified = true;
        message.clear();
        _update_map_lines(cy, cy + 2, 1);
        _folds_follow(cy + 2, cy + 1);
        _finalize_undo(cy + 1);
    }
}

void Editor::delete_char() {
    int len = static_cast<int>(lines[cy].size());
    if (cx < len) {
        _push_undo_chars(cy, cx, 1);
        lines[cy].erase(cx, 1);
        _fmt_delete_char(cy, cx);
        modified = true;
        message.clear();
        _update_map_lines(cy, cy + 1, 1);
        _finalize_undo(cy + 1);
    } else if (cy < static_cast<int>(lines.size()) - 1) {
        if (_folded_chapters.count(cy + 1)) {
            _show_message(MSG_CHAPTER_FOLDED);
            return;
        }
        _push_undo(cy, cy + 2);
        _join_with_next(cy);
        modified = true;
        message.clear();
        _update_map_lines(cy, cy + 2, 1);
        _folds_follow(cy + 2, cy + 1);
        _finalize_undo(cy + 1);
    }
}
