// Line-level edits: Enter with list continuation, line deletion, page breaks.
// Each is built aside as a range of new lines and carried out by
// _replace_range, whole or not at all. Enter and a page break drop the
// selection anchor once done.
#include "core/editor.h"
#include "edit/helpers.h"

namespace {

const Text PAGE_BREAK_ADDED = U"Page break added (ODT only)";

// Line ly cut at col into two lines; the cut line keeps its own mark.
Editor::RangeEdit split_at(const Editor& ed, int ly, int col) {
    Editor::RangeEdit e;
    e.lo = ly;
    e.hi = ly + 1;
    const Text& line = ed.lines[ly];
    e.lines = {line.substr(0, col), line.substr(col)};
    auto [left, right] = edit::split_spans(ed.fmt_lines[ly], col);
    e.fmt = {std::move(left), std::move(right)};
    if (ed.pagebreak_lines.count(ly)) e.marks = {ly};
    e.cy = ly + 1;
    e.cx = 0;
    return e;
}

}  // namespace

void Editor::insert_newline() {
    RangeEdit e = split_at(*this, cy, cx);
    const Text& left = e.lines[0];
    if (left.starts_with(LIST_ITEM_PREFIX) || left == U"-") {
        e.lines[1].insert(0, LIST_ITEM_PREFIX);
        e.fmt[1] = edit::with_inserted(e.fmt[1], 0, static_cast<int>(LIST_ITEM_PREFIX.size()), 0);
        e.cx = static_cast<int>(LIST_ITEM_PREFIX.size());
    }
    e.clear_selection = true;
    _replace_range(std::move(e));
}

void Editor::delete_line() {
    if (_cursor_on_folded_chapter()) {
        _show_message(MSG_CHAPTER_FOLDED);
        return;
    }
    RangeEdit e;
    e.lo = cy;
    e.hi = cy + 1;
    e.cx = 0;
    if (lines.size() == 1) {
        // The last line only empties.
        e.lines = {Text()};
        e.cy = 0;
    } else {
        const int last = static_cast<int>(lines.size()) - 2;
        e.cy = std::min(cy, last);
    }
    _replace_range(std::move(e));
}

void Editor::insert_pagebreak() {
    RangeEdit e;
    if (cx == 0 && cy > 0) {
        // The break goes before this line; at the end a new line follows it.
        e.lo = cy;
        e.hi = cy + 1;
        e.lines = {lines[cy]};
        e.fmt = {fmt_lines[cy]};
        if (cy == static_cast<int>(lines.size()) - 1) {
            e.lines.emplace_back();
            e.fmt.emplace_back();
        }
        e.marks = {cy};
        e.cy = cy + 1;
        e.cx = 0;
    } else {
        e = split_at(*this, cy, cx);
        e.marks.push_back(cy + 1);
    }
    e.message = PAGE_BREAK_ADDED;
    e.clear_selection = true;
    _replace_range(std::move(e));
    _preferred_col.reset();
}
