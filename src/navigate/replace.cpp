// Replace all: every occurrence in the whole document, one undo step. The
// characters left alone keep their format; the inserted text has none.
#include "core/editor.h"
#include "navigate/replace.h"
#include "platform/utf8.h"
#include "tables/constants.h"

#include <algorithm>
#include <string>

namespace {

// Non-overlapping occurrences, left to right.
int count_occurrences(const Text& line, const Text& t) {
    int n = 0;
    for (size_t p = line.find(t); p != Text::npos; p = line.find(t, p + t.size())) ++n;
    return n;
}

}  // namespace

std::pair<Text, SpanList> replace_in_line(const Text& line, const SpanList& spans, const Text& find,
                                          const Text& repl) {
    const int len = static_cast<int>(line.size());
    std::vector<FormatFlags> col_fmt(len, 0);
    for (const FormatSpan& s : spans) {
        for (int c = std::max(s.start, 0); c < std::min(s.end, len); ++c) col_fmt[c] |= s.flags;
    }
    Text out;
    std::vector<FormatFlags> out_fmt;
    const int flen = static_cast<int>(find.size());
    for (int p = 0; p < len;) {
        if (line.compare(p, flen, find) == 0) {
            out += repl;
            out_fmt.insert(out_fmt.end(), repl.size(), 0);
            p += flen;
        } else {
            out.push_back(line[p]);
            out_fmt.push_back(col_fmt[p]);
            ++p;
        }
    }
    SpanList out_spans;
    const int olen = static_cast<int>(out_fmt.size());
    for (int q = 0; q < olen;) {
        int r = q + 1;
        while (r < olen && out_fmt[r] == out_fmt[q]) ++r;
        if (out_fmt[q] != 0) out_spans.push_back(FormatSpan{q, r, out_fmt[q]});
        q = r;
    }
    return {out, out_spans};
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
    long long n = 0;
    for (const Text& line : lines) n += count_occurrences(line, *find);
    if (n == 0) {
        _show_message(U"'" + *find + U"' not found.");
        return;
    }
    _push_undo_bulk();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find(*find) == Text::npos) continue;
        // A new list for the line: undo records hold the old one.
        auto [text, spans] = replace_in_line(lines[i], fmt_lines[i], *find, *repl);
        lines[i] = std::move(text);
        fmt_lines[i] = std::move(spans);
    }
    modified = true;
    _invalidate_map();
    cx = std::min(cx, static_cast<int>(lines[cy].size()));
    _finalize_undo_bulk();
    _show_message(U"Replaced " + T(std::to_string(n)) + U" occurrence(s).");
}
