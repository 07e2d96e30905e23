// The selection: from the anchor to the cursor, end exclusive.
#include "core/editor.h"

#include <algorithm>

void Editor::_sel_clear() { _sel_anchor.reset(); }

void Editor::_sel_start() {
    if (!_sel_anchor) _sel_anchor = Pos{cy, cx};
}

std::optional<SelectionRange> Editor::_sel_range() const {
    if (!_sel_anchor) return std::nullopt;
    // Edits, undo or a new document can leave the anchor past the text; the
    // commands that use the range index lines with it, so keep it inside.
    int last = static_cast<int>(lines.size()) - 1;
    auto [al, ac] = *_sel_anchor;
    if (al > last) {
        al = last;
        ac = static_cast<int>(lines[last].size());
    }
    al = std::max(al, 0);
    ac = std::clamp(ac, 0, static_cast<int>(lines[al].size()));
    Pos anchor{al, ac};
    Pos cursor{cy, cx};
    if (anchor == cursor) return std::nullopt;
    if (anchor < cursor) return SelectionRange{al, ac, cy, cx};
    return SelectionRange{cy, cx, al, ac};
}

void Editor::do_select_all() {
    if (lines.empty()) return;
    int last_line = static_cast<int>(lines.size()) - 1;
    int last_col = static_cast<int>(lines[last_line].size());
    if (_sel_anchor == Pos{0, 0} && cy == last_line && cx == last_col) {
        _sel_clear();
        _show_message(U"Selection cleared.");
        return;
    }
    _sel_anchor = Pos{0, 0};
    cy = last_line;
    cx = last_col;
    _preferred_col.reset();
    _show_message(U"All selected.");
}
