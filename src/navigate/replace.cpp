// Replace all: every occurrence in the whole document, one undo step. The
// characters left alone keep their format; the inserted text has none.
//
// The size of the result is worked out before anything is built, and a
// result past the limit is refused. Lines are built to their exact size, and
// only the lines that hold an occurrence are replaced and recorded.
#include "core/editor.h"
#include "formats/zip.h"
#include "navigate/replace.h"
#include "platform/utf8.h"
#include "tables/constants.h"

#include <algorithm>
#include <climits>
#include <string>

static_assert(DOCUMENT_MAX_BYTES <= static_cast<long long>(ZIP_MAX_MEMBER_SIZE));

namespace {

// Non-overlapping occurrences, left to right.
long long count_occurrences(const Text& line, const Text& t) {
    long long n = 0;
    for (size_t p = line.find(t); p != Text::npos; p = line.find(t, p + t.size())) ++n;
    return n;
}

long long utf8_size(const Text& t) { return static_cast<long long>(utf8_encoded_size(t)); }

// The line cut into pieces of one format: (start, flags) from column 0 on,
// each running to the next piece's start, the last to the end of the line.
std::vector<std::pair<int, FormatFlags>> format_pieces(const SpanList& spans, int len) {
    struct Event {
        int at;
        FormatFlags flags;
        int step;
    };
    std::vector<Event> events;
    events.reserve(2 * spans.size());
    for (const FormatSpan& s : spans) {
        int a = std::clamp(s.start, 0, len), b = std::clamp(s.end, 0, len);
        if (a >= b || s.flags == 0) continue;
        events.push_back({a, s.flags, 1});
        events.push_back({b, s.flags, -1});
    }
    std::sort(events.begin(), events.end(), [](const Event& x, const Event& y) { return x.at < y.at; });
    // Spans overlap: count the spans over each bit rather than OR them.
    int bold = 0, italic = 0;
    std::vector<std::pair<int, FormatFlags>> pieces{{0, 0}};
    for (size_t i = 0; i < events.size();) {
        const int at = events[i].at;
        for (; i < events.size() && events[i].at == at; ++i) {
            if (events[i].flags & FMT_BOLD) bold += events[i].step;
            if (events[i].flags & FMT_ITALIC) italic += events[i].step;
        }
        FormatFlags f = (bold > 0 ? FMT_BOLD : 0) | (italic > 0 ? FMT_ITALIC : 0);
        if (pieces.back().first == at) {
            pieces.back().second = f;
        } else if (pieces.back().second != f) {
            pieces.push_back({at, f});
        }
    }
    return pieces;
}

}  // namespace

std::pair<Text, SpanList> replace_in_line(const Text& line, const SpanList& spans, const Text& find,
                                          const Text& repl) {
    const size_t flen = find.size();
    const long long n = count_occurrences(line, find);
    Text out;
    out.reserve(line.size() + n * repl.size() - n * flen);
    size_t prev = 0;
    for (size_t p = line.find(find); p != Text::npos; p = line.find(find, p + flen)) {
        out.append(line, prev, p - prev);
        out += repl;
        prev = p + flen;
    }
    out.append(line, prev);
    SpanList out_spans;
    if (spans.empty()) return {std::move(out), std::move(out_spans)};

    // The kept stretches of the old line keep the format of the pieces under
    // them, shifted to where they now stand; touching runs of one format join.
    const int len = static_cast<int>(line.size());
    const auto pieces = format_pieces(spans, len);
    size_t k = 0;
    auto emit = [&](int a, int b, long long shift) {
        while (k + 1 < pieces.size() && pieces[k + 1].first <= a) ++k;
        for (size_t j = k; j < pieces.size() && pieces[j].first < b; ++j) {
            const int s = std::max(a, pieces[j].first);
            const int e = j + 1 < pieces.size() ? std::min(b, pieces[j + 1].first) : b;
            const FormatFlags f = pieces[j].second;
            if (s >= e || f == 0) continue;
            const int os = static_cast<int>(s + shift), oe = static_cast<int>(e + shift);
            if (!out_spans.empty() && out_spans.back().end == os && out_spans.back().flags == f) {
                out_spans.back().end = oe;
            } else {
                out_spans.push_back({os, oe, f});
            }
        }
    };
    const long long grow = static_cast<long long>(repl.size()) - static_cast<long long>(flen);
    long long shift = 0;
    prev = 0;
    for (size_t p = line.find(find); p != Text::npos; p = line.find(find, p + flen)) {
        emit(static_cast<int>(prev), static_cast<int>(p), shift);
        shift += grow;
        prev = p + flen;
    }
    emit(static_cast<int>(prev), len, shift);
    return {std::move(out), std::move(out_spans)};
}

void Editor::do_replace() {
    auto find = _prompt(PROMPT_FIND, search_term);
    if (!find) {
        _show_message(U"Replace cancelled.");
        return;
    }
    if (find->empty()) {
        _show_message(MSG_EMPTY_SEARCH);
        return;
    }
    search_term = *find;
    auto repl = _prompt(U"Replace with: ");
    if (!repl) {
        _show_message(U"Replace cancelled.");
        return;
    }
    // Count, and weigh the result, before anything is built.
    const long long grow_chars = static_cast<long long>(repl->size()) - static_cast<long long>(find->size());
    const long long grow_bytes = utf8_size(*repl) - utf8_size(*find);
    long long n = 0, bytes_now = 0;
    int first = -1, last = -1;
    size_t changed = 0;
    bool line_too_long = false;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        bytes_now += utf8_size(lines[i]) + (i > 0 ? 1 : 0);
        long long c = count_occurrences(lines[i], *find);
        if (c == 0) continue;
        n += c;
        ++changed;
        if (first < 0) first = i;
        last = i;
        if (static_cast<long long>(lines[i].size()) + c * grow_chars > INT_MAX) line_too_long = true;
    }
    if (n == 0) {
        _show_message(U"'" + *find + U"' not found.");
        return;
    }
    const long long bytes_after = bytes_now + n * grow_bytes;
    if (line_too_long || (bytes_after > DOCUMENT_MAX_BYTES && bytes_after > bytes_now)) {
        _show_message(MSG_REPLACE_TOO_LARGE);
        return;
    }

    // Only the lines with an occurrence are built, and only they are recorded.
    RangeEdit e;
    e.lo = first;
    e.hi = last + 1;
    e.rows.reserve(changed);
    e.lines.reserve(changed);
    e.fmt.reserve(changed);
    size_t cy_len = lines[cy].size();
    for (int i = first; i <= last; ++i) {
        if (lines[i].find(*find) == Text::npos) continue;
        auto [text, spans] = replace_in_line(lines[i], fmt_lines[i], *find, *repl);
        if (i == cy) cy_len = text.size();
        e.rows.push_back(i);
        e.lines.push_back(std::move(text));
        e.fmt.push_back(std::move(spans));
    }
    // The cursor keeps its line and, where it still can, its column.
    e.cy = cy;
    e.cx = std::min(cx, static_cast<int>(cy_len));
    e.message = U"Replaced " + T(std::to_string(n)) + U" occurrence(s).";
    _replace_range(std::move(e));
}
