// Shared pieces of the edits: line-indexed marks (page breaks, folded
// headings) that follow their lines, and span lists in normal form.
#pragma once

#include "core/types.h"
#include "tables/constants.h"

#include <algorithm>
#include <set>
#include <span>
#include <vector>

namespace edit {

// Lines [lo, hi_old) were replaced by [lo, hi_new): marks of the lines
// [hi_new, hi_old) that are gone are dropped, marks behind the range move by
// hi_new - hi_old, the rest stay. Costs the number of marks behind the range;
// the set's nodes are reused.
void remap_marks(std::set<int>& marks, int hi_old, int hi_new);

// The marks in [lo, hi), in order.
std::vector<int> marks_in(const std::set<int>& marks, int lo, int hi);

// A chapter heading: a line that begins with "# ".
inline bool is_heading(const Text& line) { return line.starts_with(CHAPTER_PREFIX); }

// Span lists after an edit of their line, as new lists: n characters of
// format fmt inserted at column col; the character at col deleted; the line
// cut at col;
// a line of `offset` characters joined with the next.
SpanList with_inserted(const SpanList& spans, int col, int n, FormatFlags fmt);
SpanList without_char(const SpanList& spans, int col);
std::pair<SpanList, SpanList> split_spans(const SpanList& spans, int col);
SpanList joined_spans(const SpanList& first, const SpanList& second, int offset);

// OR of the formats of the spans that cover column x.
inline FormatFlags format_over(const SpanList& spans, int x) {
    FormatFlags f = 0;
    for (const auto& sp : spans) {
        if (sp.start <= x && x < sp.end) f |= sp.flags;
    }
    return f;
}

// Cuts a line at the given points and gives each piece the OR of the spans
// over it, passed through adjust(piece start, format). The result is sorted,
// without overlaps, plain pieces or touching neighbours of equal format.
template <class Adjust>
SpanList normal_form(const SpanList& spans, std::vector<int> points, Adjust adjust) {
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    SpanList out;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        int x0 = points[i], x1 = points[i + 1];
        FormatFlags f = adjust(x0, format_over(spans, x0));
        if (f == 0) continue;
        if (!out.empty() && out.back().flags == f && out.back().end == x0) {
            out.back().end = x1;
        } else {
            out.push_back({x0, x1, f});
        }
    }
    return out;
}

// The spans of lines [lo, lo + n) once toggle t is done (forward) or taken
// back, built from their spans now, `fmt` and `lines` starting at line lo.
// Taking it back gives the spans exactly as they were before it was done,
// given the record toggle_of made.
std::vector<SpanList> toggled_spans(std::span<const SpanList> fmt, std::span<const Text> lines, int lo,
                                    const FormatToggle& t, bool forward);

// Switching `bit` over the selection: on, unless every selected character has
// it already. Gives the record, which holds the bit as it was, flip by flip,
// and the spans of only those lines that taking it back would not give
// exactly; `done` gets the spans of the selected lines after it.
FormatToggle toggle_of(const std::vector<SpanList>& fmt, const std::vector<Text>& lines, const SelectionRange& range,
                       FormatFlags bit, std::vector<SpanList>& done);

}  // namespace edit
