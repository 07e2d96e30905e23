// Edits of the selected text: deleting it, and bold or italic over it.
#include "core/editor.h"
#include "edit/helpers.h"

#include <algorithm>

void Editor::_delete_selection() {
    auto range = _sel_range();
    if (!range) return;
    _push_undo_bulk();
    _invalidate_map();
    auto [sy, sx, ey, ex] = *range;
    // Chapters whose headings are cut into are unfolded.
    _folded_chapters.erase(_folded_chapters.lower_bound(sy), _folded_chapters.upper_bound(ey));
    if (sy == ey) {
        lines[sy].erase(sx, ex - sx);
        fmt_lines[sy] = _fmt_remove_range(fmt_lines[sy], sx, ex);
    } else {
        Text head = lines[sy].substr(0, sx);
        int head_len = static_cast<int>(head.size());
        SpanList spans = _fmt_remove_range(fmt_lines[sy], sx, static_cast<int>(lines[sy].size()));
        for (const auto& sp : _fmt_remove_range(fmt_lines[ey], 0, ex)) {
            spans.push_back({sp.start + head_len, sp.end + head_len, sp.flags});
        }
        lines[sy] = head + lines[ey].substr(ex);
        fmt_lines[sy] = std::move(spans);
        lines.erase(lines.begin() + sy + 1, lines.begin() + ey + 1);
        fmt_lines.erase(fmt_lines.begin() + sy + 1, fmt_lines.begin() + ey + 1);
        // A break before the first selected line survives; those before the
        // removed lines go.
        edit::remap_marks(pagebreak_lines, ey + 1, sy + 1);
    }
    _folds_follow(ey + 1, sy + 1);
    cy = sy;
    cx = sx;
    _sel_clear();
    modified = true;
    message.clear();
    _finalize_undo_bulk();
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
    _push_undo_bulk();
    _invalidate_map();
    for (int ly = sy; ly <= ey; ++ly) {
        auto [a, b] = selected_cols(ly);
        if (a >= b) continue;
        int len = static_cast<int>(lines[ly].size());
        std::vector<int> points{a, b};
        for (const auto& sp : fmt_lines[ly]) {
            points.push_back(sp.start);
            points.push_back(sp.end);
        }
        std::erase_if(points, [len](int x) { return x < 0 || x > len; });
        fmt_lines[ly] = edit::normal_form(fmt_lines[ly], std::move(points), [&](int x0, FormatFlags f) {
            if (x0 < a || x0 >= b) return f;
            return turn_off ? (f & ~toggle_bit) : (f | toggle_bit);
        });
    }
    modified = true;
    _finalize_undo_bulk();
    _sel_clear();
    _show_message(Text(toggle_bit == FMT_BOLD ? U"Bold " : U"Italic ") + (turn_off ? WORD_OFF : WORD_ON) +
                  U" on selection");
}
