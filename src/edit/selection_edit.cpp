// Edits of the selected text: deleting it, and bold or italic over it.
#include "core/editor.h"
#include "edit/helpers.h"

#include <algorithm>

// The selection's lines as one line: the text before the selection and the
// text behind it, with their spans. A break before the first selected line
// survives; those before the removed lines go.
Editor::RangeEdit Editor::_selection_removed(const SelectionRange& range) const {
    auto [sy, sx, ey, ex] = range;
    RangeEdit e;
    e.lo = sy;
    e.hi = ey + 1;
    Text head = lines[sy].substr(0, sx);
    const int head_len = static_cast<int>(head.size());
    SpanList spans = _fmt_remove_range(fmt_lines[sy], sx, sy == ey ? ex : static_cast<int>(lines[sy].size()));
    if (sy != ey) {
        for (const auto& sp : _fmt_remove_range(fmt_lines[ey], 0, ex)) {
            spans.push_back({sp.start + head_len, sp.end + head_len, sp.flags});
        }
    }
    head.append(lines[ey], static_cast<size_t>(ex));
    e.lines = {std::move(head)};
    e.fmt = {std::move(spans)};
    if (pagebreak_lines.count(sy)) e.marks = {sy};
    e.cy = sy;
    e.cx = sx;
    // Chapters whose headings are cut into are unfolded.
    e.folds = FoldRule::unfold_range;
    e.clear_selection = true;
    return e;
}

void Editor::_delete_selection() {
    auto range = _sel_range();
    if (!range) return;
    _replace_range(_selection_removed(*range));
}

void Editor::_apply_fmt_to_selection(FormatFlags toggle_bit) {
    auto range = _sel_range();
    if (!range) return;
    auto [sy, sx, ey, ex] = *range;
    auto selected_cols = [&](int ly) {
        int a = ly == sy ? sx : 0;
        int b = ly == ey ? ex : static_cast<int>(lines[ly].size());
        return std::pair{a, b};
    };
    // Switch the bit off only when every selected character has it. Each
    // piece between span boundaries has one format, so test pieces.
    bool turn_off = true;
    for (int ly = sy; ly <= ey && turn_off; ++ly) {
        auto [a, b] = selected_cols(ly);
        if (a >= b) continue;
        std::vector<int> starts{a};
        for (const auto& sp : fmt_lines[ly]) {
            for (int x : {sp.start, sp.end}) {
                if (x > a && x < b) starts.push_back(x);
            }
        }
        for (int x : starts) {
            if (!(edit::format_over(fmt_lines[ly], x) & toggle_bit)) {
                turn_off = false;
                break;
            }
        }
    }
    RangeEdit e;
    e.lo = sy;
    e.hi = ey + 1;
    e.lines.reserve(ey + 1 - sy);
    e.fmt.reserve(ey + 1 - sy);
    for (int ly = sy; ly <= ey; ++ly) {
        e.lines.push_back(lines[ly]);
        auto [a, b] = selected_cols(ly);
        if (a >= b) {
            e.fmt.push_back(fmt_lines[ly]);
            continue;
        }
        int len = static_cast<int>(lines[ly].size());
        std::vector<int> points{a, b};
        for (const auto& sp : fmt_lines[ly]) {
            points.push_back(sp.start);
            points.push_back(sp.end);
        }
        std::erase_if(points, [len](int x) { return x < 0 || x > len; });
        e.fmt.push_back(edit::normal_form(fmt_lines[ly], std::move(points), [&](int x0, FormatFlags f) {
            if (x0 < a || x0 >= b) return f;
            return turn_off ? (f & ~toggle_bit) : (f | toggle_bit);
        }));
    }
    e.marks = edit::marks_in(pagebreak_lines, sy, ey + 1);
    e.cy = cy;
    e.cx = cx;
    e.clear_selection = true;
    e.message = Text(toggle_bit == FMT_BOLD ? U"Bold " : U"Italic ") + (turn_off ? WORD_OFF : WORD_ON) + U" on selection";
    _replace_range(std::move(e));
}
