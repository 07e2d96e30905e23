// Copy, cut and paste. The internal clipboard keeps bold, italic and page
// breaks with the text and outlives the document it came from; the system
// clipboard only ever sees plain text. Paste recognises its own text coming
// back from the system clipboard and then brings the formatting along.
#include "core/editor.h"
#include "edit/helpers.h"
#include "platform/utf8.h"
#include "tables/constants.h"

#include <algorithm>
#include <string>

namespace {

Text count_text(size_t n) {
    std::string s = std::to_string(n);
    return Text(s.begin(), s.end());
}

Text joined(const std::vector<Text>& pieces) {
    Text out;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i) out += U'\n';
        out += pieces[i];
    }
    return out;
}

std::vector<Text> split_lines(const Text& text) {
    std::vector<Text> out;
    size_t start = 0;
    for (;;) {
        size_t nl = text.find(U'\n', start);
        out.push_back(text.substr(start, nl == Text::npos ? Text::npos : nl - start));
        if (nl == Text::npos) return out;
        start = nl + 1;
    }
}

SpanList shifted(const SpanList& spans, int by) {
    SpanList out;
    out.reserve(spans.size());
    for (const auto& sp : spans) out.push_back({sp.start + by, sp.end + by, sp.flags});
    return out;
}

SpanList concat(SpanList a, const SpanList& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Copy and cut share this: the selection goes into the internal clipboard,
// and its plain text is returned; none (with a message) when nothing is selected.
std::optional<Text> take_selection(Editor& ed) {
    auto range = ed._sel_range();
    if (!range) {
        ed._show_message(MSG_NOTHING_SELECTED);
        return std::nullopt;
    }
    // The anchor is kept inside the document by _sel_range; the cursor is too,
    // but a range that still reached past the text must not index it.
    const int last = static_cast<int>(ed.lines.size()) - 1;
    const int sy = std::clamp(range->start_line, 0, last);
    const int ey = std::clamp(range->end_line, sy, last);
    std::vector<Text> pieces;
    std::vector<SpanList> fmt;
    for (int i = sy; i <= ey; ++i) {
        const Text& line = ed.lines[i];
        const int len = static_cast<int>(line.size());
        const int a = i == sy ? std::clamp(range->start_col, 0, len) : 0;
        const int b = i == ey ? std::clamp(range->end_col, a, len) : len;
        pieces.push_back(line.substr(a, b - a));
        SpanList kept;
        if (i < static_cast<int>(ed.fmt_lines.size())) {
            for (const auto& sp : ed.fmt_lines[i]) {
                int s = std::max(sp.start, a) - a;
                int e = std::min(sp.end, b) - a;
                if (e > s) kept.push_back({s, e, sp.flags});
            }
        }
        fmt.push_back(std::move(kept));
    }
    std::set<int> pbl;
    for (auto it = ed.pagebreak_lines.lower_bound(sy); it != ed.pagebreak_lines.end() && *it <= ey; ++it) {
        pbl.insert(*it - sy);
    }
    Text text = joined(pieces);
    Editor::_internal_clipboard = std::move(pieces);
    Editor::_internal_clipboard_fmt = std::move(fmt);
    Editor::_internal_clipboard_pbl = std::move(pbl);
    return text;
}

}  // namespace

void Editor::do_copy() {
    auto text = take_selection(*this);
    if (!text) return;
    Text n = count_text(text->size());
    if (_clipboard_copy(*text)) {
        _show_message(U"Copied " + n + U" character(s) to clipboard.");
    } else {
        _show_message(U"Copied " + n + U" character(s) (internal clipboard \u2014 no system clipboard found).");
    }
    _sel_clear();
}

void Editor::do_cut() {
    auto text = take_selection(*this);
    if (!text) return;
    _clipboard_copy(*text);
    _delete_selection();
    _show_message(U"Cut " + count_text(text->size()) + U" character(s) to clipboard.");
}

void Editor::do_paste() {
    Text internal = joined(_internal_clipboard);
    PasteRefusal refusal = PasteRefusal::none;
    auto from_system = _clipboard_paste(&refusal);
    if (refusal == PasteRefusal::too_large) {
        _show_message(U"Clipboard too large to paste (more than 64 MiB).");
        return;
    }
    if (refusal == PasteRefusal::too_slow) {
        _show_message(U"Clipboard too slow to paste: its program did not finish in time.");
        return;
    }
    Text text;
    bool carry = false;
    if (!from_system) {
        text = internal;
        carry = !_internal_clipboard.empty() && !_internal_clipboard_fmt.empty();
    } else {
        text = std::move(*from_system);
        carry = text == internal && !_internal_clipboard_fmt.empty();
    }
    if (text.empty()) {
        _show_message(U"Clipboard is empty.");
        return;
    }

    if (_sel_range()) _delete_selection();
    // Only the cursor's line changes: it becomes the pasted lines. The record
    // and the screen map cover that range, not the document.
    const int first = cy;
    _push_undo(first, first + 1);

    std::vector<Text> pasted = split_lines(text);
    const int k = static_cast<int>(pasted.size());
    const auto& clip_fmt = _internal_clipboard_fmt;
    auto clip_spans = [&](int i) { return i < static_cast<int>(clip_fmt.size()) ? clip_fmt[i] : SpanList(); };

    if (k == 1) {
        const int n = static_cast<int>(text.size());
        lines[cy].insert(cx, text);
        if (carry) {
            SpanList spans;
            for (const auto& sp : fmt_lines[cy]) {
                spans.push_back({sp.start >= cx ? sp.start + n : sp.start, sp.end >= cx ? sp.end + n : sp.end,
                                 sp.flags});
            }
            fmt_lines[cy] = _merge_spans(concat(std::move(spans), shifted(clip_spans(0), cx)));
        } else {
            _fmt_insert_chars(cy, cx, n, _cur_fmt);
        }
        _folds_follow(cy + 1, cy + 1);
        cx += n;
    } else {
        const Text& line = lines[cy];
        const int last_len = static_cast<int>(pasted.back().size());
        auto [left, right] = _fmt_split_line(cy, cx);
        right = shifted(right, last_len);
        pasted.front() = line.substr(0, cx) + pasted.front();
        pasted.back() += line.substr(cx);

        std::vector<SpanList> spans(k);
        if (carry) {
            spans.front() = _merge_spans(concat(std::move(left), shifted(clip_spans(0), cx)));
            for (int i = 1; i < k - 1; ++i) spans[i] = clip_spans(i);
            spans.back() = _merge_spans(concat(clip_spans(k - 1), right));
        } else {
            spans.front() = std::move(left);
            spans.back() = std::move(right);
        }

        lines[cy] = std::move(pasted.front());
        fmt_lines[cy] = std::move(spans.front());
        lines.insert(lines.begin() + cy + 1, std::make_move_iterator(pasted.begin() + 1),
                     std::make_move_iterator(pasted.end()));
        fmt_lines.insert(fmt_lines.begin() + cy + 1, std::make_move_iterator(spans.begin() + 1),
                         std::make_move_iterator(spans.end()));
        edit::remap_marks(pagebreak_lines, cy + 1, cy + k);
        if (carry) {
            for (int r : _internal_clipboard_pbl) pagebreak_lines.insert(cy + r);
        }
        _folds_follow(cy + 1, cy + k);
        cy += k - 1;
        cx = last_len;
    }

    modified = true;
    _sync_cur_fmt();
    _update_map_lines(first, first + 1, k);
    _finalize_undo(first + k);
    _show_message(U"Pasted " + count_text(text.size()) + U" character(s).");
}
