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
    RangeEdit e;
    e.lo = range->start_line;
    e.hi = range->end_line + 1;
    // Only the spans change: the record holds how, not the lines.
    e.toggle = edit::toggle_of(fmt_lines, lines, *range, toggle_bit, e.fmt);
    e.cy = cy;
    e.cx = cx;
    e.clear_selection = true;
    e.message = Text(toggle_bit == FMT_BOLD ? U"Bold " : U"Italic ") + (e.toggle->on ? WORD_ON : WORD_OFF) +
                U" on selection";
    _replace_range(std::move(e));
}

namespace edit {

namespace {

// The columns of line ly that toggle t covers, its lines being [lo, lo + n).
std::pair<int, int> toggle_cols(const FormatToggle& t, int lo, int n, int ly, int len) {
    return {ly == lo ? t.start_col : 0, ly == lo + n - 1 ? t.end_col : len};
}

// The spans with the bit over columns [a, b) set where bit_at(x) says, cut
// also at `cuts`; the rest of the line keeps its format.
template <class BitAt>
SpanList with_bit(const SpanList& spans, int len, int a, int b, FormatFlags bit, const std::vector<int>& cuts,
                  BitAt bit_at) {
    std::vector<int> points{a, b};
    points.reserve(2 * spans.size() + 2 + cuts.size());
    for (const auto& sp : spans) {
        points.push_back(sp.start);
        points.push_back(sp.end);
    }
    points.insert(points.end(), cuts.begin(), cuts.end());
    std::erase_if(points, [len](int x) { return x < 0 || x > len; });
    return normal_form(spans, std::move(points), [&](int x0, FormatFlags f) {
        if (x0 < a || x0 >= b) return f;
        return bit_at(x0) ? (f | bit) : (f & ~bit);
    });
}

}  // namespace

std::vector<SpanList> toggled_spans(std::span<const SpanList> fmt, std::span<const Text> lines, int lo,
                                    const FormatToggle& t, bool forward) {
    const int n = static_cast<int>(fmt.size());
    std::vector<SpanList> out;
    out.reserve(n);
    bool state = t.bit_at_start;  // the bit before the line's first selected character
    size_t f = 0, x = 0;
    std::vector<int> cuts;
    for (int ly = lo; ly < lo + n; ++ly) {
        const SpanList& spans = fmt[ly - lo];
        const int len = static_cast<int>(lines[ly - lo].size());
        auto [a, b] = toggle_cols(t, lo, n, ly, len);
        cuts.clear();
        for (; f < t.flips.size() && t.flips[f].first == ly; ++f) cuts.push_back(t.flips[f].second);
        const bool start = state;
        state ^= (cuts.size() % 2) != 0;
        if (!forward && x < t.kept_spans.size() && t.kept_spans[x].first == ly) {
            out.push_back(t.kept_spans[x++].second);
        } else if (a >= b) {
            out.push_back(spans);
        } else if (forward) {
            out.push_back(with_bit(spans, len, a, b, t.bit, {}, [&](int) { return t.on; }));
        } else {
            out.push_back(with_bit(spans, len, a, b, t.bit, cuts, [&](int x0) {
                auto flipped = std::upper_bound(cuts.begin(), cuts.end(), x0) - cuts.begin();
                return start != (flipped % 2 != 0);
            }));
        }
    }
    return out;
}

FormatToggle toggle_of(const std::vector<SpanList>& fmt, const std::vector<Text>& lines, const SelectionRange& range,
                       FormatFlags bit, std::vector<SpanList>& done) {
    auto [sy, sx, ey, ex] = range;
    const int n = ey + 1 - sy;
    FormatToggle t;
    t.start_col = sx;
    t.end_col = ex;
    t.bit = bit;
    // The bit over the selection, a run at a time. Each piece between span
    // boundaries has one format, so only the pieces' starts are looked at.
    t.bit_at_start = true;
    bool seen = false, state = true;
    std::vector<int> starts;
    for (int ly = sy; ly <= ey; ++ly) {
        auto [a, b] = toggle_cols(t, sy, n, ly, static_cast<int>(lines[ly].size()));
        if (a >= b) continue;
        starts.assign(1, a);
        for (const auto& sp : fmt[ly]) {
            for (int p : {sp.start, sp.end}) {
                if (p > a && p < b) starts.push_back(p);
            }
        }
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
        for (int p : starts) {
            const bool v = (format_over(fmt[ly], p) & bit) != 0;
            if (!seen) {
                t.bit_at_start = state = v;
                seen = true;
            } else if (v != state) {
                t.flips.push_back({ly, p});
                state = v;
            }
        }
    }
    // Off only when every selected character has it.
    t.on = !(t.bit_at_start && t.flips.empty());
    const std::span<const Text> selected(lines.data() + sy, n);
    done = toggled_spans(std::span(fmt.data() + sy, n), selected, sy, t, true);
    // The lines that taking it back would not give exactly keep their spans.
    const std::vector<SpanList> back = toggled_spans(done, selected, sy, t, false);
    for (int i = 0; i < n; ++i) {
        if (back[i] != fmt[sy + i]) t.kept_spans.push_back({sy + i, fmt[sy + i]});
    }
    return t;
}

}  // namespace edit
