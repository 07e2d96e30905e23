// Formatting spans of a line: upkeep for each kind of text change, lookup and
// normalisation. Each change builds a new list and leaves the line's own as it
// is, so an edit that fails before it puts the list in changes nothing.
#include "core/editor.h"
#include "edit/helpers.h"

#include <algorithm>

FormatFlags Editor::_fmt_at(int ly, int col) const {
    if (ly < 0 || ly >= static_cast<int>(fmt_lines.size())) return 0;
    return edit::format_over(fmt_lines[ly], col);
}

void Editor::_sync_cur_fmt() { _cur_fmt = _fmt_at(cy, std::max(0, cx - 1)); }

namespace edit {

// One pass for n characters, so a long paste costs the line once, not n times.
SpanList with_inserted(const SpanList& spans, int col, int n, FormatFlags fmt) {
    SpanList shifted;
    shifted.reserve(spans.size() + 1);
    for (const auto& sp : spans) {
        shifted.push_back({sp.start >= col ? sp.start + n : sp.start, sp.end > col ? sp.end + n : sp.end, sp.flags});
    }
    if (fmt == 0) return shifted;
    shifted.push_back({col, col + n, fmt});
    std::sort(shifted.begin(), shifted.end(), [](const FormatSpan& a, const FormatSpan& b) {
        return std::tie(a.start, a.end, a.flags) < std::tie(b.start, b.end, b.flags);
    });
    // Only the last kept span is compared: equal formats separated in sort
    // order by another format stay apart.
    SpanList merged;
    merged.reserve(shifted.size());
    for (const auto& sp : shifted) {
        if (!merged.empty() && merged.back().flags == sp.flags && merged.back().end >= sp.start) {
            merged.back().end = std::max(merged.back().end, sp.end);
        } else {
            merged.push_back(sp);
        }
    }
    return merged;
}

SpanList without_char(const SpanList& spans, int col) {
    SpanList kept;
    kept.reserve(spans.size());
    for (const auto& sp : spans) {
        int s = sp.start > col ? sp.start - 1 : sp.start;
        int e = sp.end > col ? sp.end - 1 : sp.end;
        if (e > s) kept.push_back({s, e, sp.flags});
    }
    return kept;
}

std::pair<SpanList, SpanList> split_spans(const SpanList& spans, int col) {
    SpanList left, right;
    for (const auto& sp : spans) {
        int le = std::min(sp.end, col);
        if (le > sp.start) left.push_back({sp.start, le, sp.flags});
        int rs = std::max(sp.start, col) - col;
        int re = sp.end - col;
        if (re > rs) right.push_back({rs, re, sp.flags});
    }
    return {std::move(left), std::move(right)};
}

SpanList joined_spans(const SpanList& first, const SpanList& second, int offset) {
    SpanList joined;
    joined.reserve(first.size() + second.size());
    joined.insert(joined.end(), first.begin(), first.end());
    for (const auto& sp : second) joined.push_back({sp.start + offset, sp.end + offset, sp.flags});
    return joined;
}

}  // namespace edit

SpanList Editor::_fmt_with_inserted(int ly, int col, int n, FormatFlags fmt) const {
    return edit::with_inserted(fmt_lines[ly], col, n, fmt);
}

SpanList Editor::_fmt_with_deleted(int ly, int col) const { return edit::without_char(fmt_lines[ly], col); }

std::pair<SpanList, SpanList> Editor::_fmt_split_line(int ly, int col) const {
    return edit::split_spans(fmt_lines[ly], col);
}

bool Editor::_has_formatting() const {
    if (!pagebreak_lines.empty()) return true;
    return std::any_of(fmt_lines.begin(), fmt_lines.end(), [](const SpanList& l) { return !l.empty(); });
}

SpanList Editor::_merge_spans(const SpanList& spans) {
    std::vector<int> bounds;
    bounds.reserve(spans.size() * 2);
    for (const auto& sp : spans) {
        bounds.push_back(sp.start);
        bounds.push_back(sp.end);
    }
    return edit::normal_form(spans, std::move(bounds), [](int, FormatFlags f) { return f; });
}

SpanList Editor::_fmt_remove_range(const SpanList& fl, int a, int b) {
    auto cut = [a, b](int x) { return x <= a ? x : (x < b ? a : x - (b - a)); };
    SpanList out;
    out.reserve(fl.size());
    for (const auto& sp : fl) {
        int s = cut(sp.start), e = cut(sp.end);
        if (e > s) out.push_back({s, e, sp.flags});
    }
    return out;
}
