// The character keys: typing, Backspace and Delete, with the line joins they
// make at line boundaries. One undo record per keystroke, holding only the
// characters it changes. Each builds its new spans first and changes the
// line last, so a failure anywhere leaves everything as it was. A key that
// went through drops the selection anchor, also when it changed nothing.
#include "core/editor.h"
#include "edit/helpers.h"

void Editor::insert_char(char32_t ch) {
    _push_undo_chars(cy, cx, 0);
    PendingRecord pending{*this};
    SpanList spans = _fmt_with_inserted(cy, cx, 1, _cur_fmt);
    lines[cy].insert(lines[cy].begin() + cx, ch);
    pending.done = true;
    fmt_lines[cy] = std::move(spans);
    cx += 1;
    modified = true;
    message.clear();
    _map_lines_changed(cy, cy + 1, 1);
    _finalize_undo(cy + 1);
    _sel_clear();
    _preferred_col.reset();
}

namespace {

// Lines ly and ly + 1 as one line: the mark of the vanished line goes, those
// behind it move up; the cursor ends at the joint.
Editor::RangeEdit join_at(const Editor& ed, int ly) {
    Editor::RangeEdit e;
    e.lo = ly;
    e.hi = ly + 2;
    const int joint = static_cast<int>(ed.lines[ly].size());
    e.lines = {ed.lines[ly] + ed.lines[ly + 1]};
    e.fmt = {edit::joined_spans(ed.fmt_lines[ly], ed.fmt_lines[ly + 1], joint)};
    if (ed.pagebreak_lines.count(ly)) e.marks = {ly};
    e.cy = ly;
    e.cx = joint;
    return e;
}

}  // namespace

void Editor::backspace() {
    if (cx > 0) {
        const bool lone_marker = cx == 2 && lines[cy] == LIST_ITEM_PREFIX;
        _push_undo_chars(cy, lone_marker ? 0 : cx - 1, lone_marker ? 2 : 1);
        PendingRecord pending{*this};
        // A lone list marker goes at once.
        SpanList spans = lone_marker ? edit::without_char(_fmt_with_deleted(cy, 1), 0) : _fmt_with_deleted(cy, cx - 1);
        pending.done = true;
        if (lone_marker) {
            lines[cy].clear();
            cx = 0;
        } else {
            lines[cy].erase(cx - 1, 1);
            cx -= 1;
        }
        fmt_lines[cy] = std::move(spans);
        modified = true;
        message.clear();
        _map_lines_changed(cy, cy + 1, 1);
        _finalize_undo(cy + 1);
    } else if (cy > 0) {
        _replace_range(join_at(*this, cy - 1));
    }
    _sel_clear();
}

void Editor::delete_char() {
    int len = static_cast<int>(lines[cy].size());
    if (cx < len) {
        _push_undo_chars(cy, cx, 1);
        PendingRecord pending{*this};
        SpanList spans = _fmt_with_deleted(cy, cx);
        pending.done = true;
        lines[cy].erase(cx, 1);
        fmt_lines[cy] = std::move(spans);
        modified = true;
        message.clear();
        _map_lines_changed(cy, cy + 1, 1);
        _finalize_undo(cy + 1);
    } else if (cy < static_cast<int>(lines.size()) - 1) {
        if (_folded_chapters.count(cy + 1)) {
            _show_message(MSG_CHAPTER_FOLDED);
        } else {
            _replace_range(join_at(*this, cy));
        }
    }
    _sel_clear();
}
