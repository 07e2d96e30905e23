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
    auto range = _sel_range();
    if (!range) {
        _show_message(MSG_NOTHING_SELECTED);
        return;
    }
    // A cut that cannot be made leaves the internal clipboard as it was too.
    RangeEdit e = _selection_removed(*range);
    std::vector<Text> old_text = std::move(_internal_clipboard);
    std::vector<SpanList> old_fmt = std::move(_internal_clipboard_fmt);
    std::set<int> old_pbl = std::move(_internal_clipboard_pbl);
    try {
        auto text = take_selection(*this);
        e.message = U"Cut " + count_text(text->size()) + U" character(s) to clipboard.";
        _clipboard_copy(*text);
        _replace_range(std::move(e));
    } catch (...) {
        _internal_clipboard.swap(old_text);
        _internal_clipboard_fmt.swap(old_fmt);
        _internal_clipboard_pbl.swap(old_pbl);
        throw;
    }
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

    // The paste replaces one line: the cursor's, or the line that deleting
    // the selection leaves. Both steps are built here and carried out
    // together (two undo steps), so a paste that fails deletes nothing either.
    RangeEdit e;
    const auto range = _sel_range();
    Text line;
    SpanList line_fmt;
    int y = cy, x = cx;
    bool mark = pagebreak_lines.count(cy) > 0;
    if (range) {
        RangeEdit removed = _selection_removed(*range);
        line = std::move(removed.lines.front());
        line_fmt = std::move(removed.fmt.front());
        mark = !removed.marks.empty();
        y = removed.cy;
        x = removed.cx;
        e.lo = removed.lo;
        e.hi = removed.hi;
        e.folds = FoldRule::unfold_range;
        e.clear_selection = true;
        UndoSnapshot second;
        second.lo = y;
        second.old_count = 1;
        second.old_lines = {line};
        second.old_fmt = {line_fmt};
        if (mark) second.old_marks = {y};
        second.old_cx = x;
        second.old_cy = y;
        e.second = std::move(second);
        e.first_count = 1;
        e.first_cursor = Pos{y, x};
    } else {
        line = lines[cy];
        line_fmt = fmt_lines[cy];
        e.lo = cy;
        e.hi = cy + 1;
    }

    std::vector<Text> pasted = split_lines(text);
    const int k = static_cast<int>(pasted.size());
    const auto& clip_fmt = _internal_clipboard_fmt;
    auto clip_spans = [&](int i) { return i < static_cast<int>(clip_fmt.size()) ? clip_fmt[i] : SpanList(); };
    std::vector<SpanList> spans(k);
    if (k == 1) {
        const int n = static_cast<int>(text.size());
        if (carry) {
            SpanList moved;
            for (const auto& sp : line_fmt) {
                moved.push_back({sp.start >= x ? sp.start + n : sp.start, sp.end >= x ? sp.end + n : sp.end,
                                 sp.flags});
            }
            spans.front() = _merge_spans(edit::joined_spans(moved, clip_spans(0), x));
        } else {
            spans.front() = edit::with_inserted(line_fmt, x, n, _cur_fmt);
        }
        line.insert(x, pasted.front());
        pasted.front() = std::move(line);
        e.cy = y;
        e.cx = x + n;
    } else {
        const int last_len = static_cast<int>(pasted.back().size());
        // The rest of the line follows the last pasted line.
        auto [left, right] = edit::split_spans(line_fmt, x);
        pasted.front().insert(0, line, 0, x);
        pasted.back().append(line, x);
        if (carry) {
            spans.front() = _merge_spans(edit::joined_spans(left, clip_spans(0), x));
            for (int i = 1; i < k - 1; ++i) spans[i] = clip_spans(i);
            spans.back() = _merge_spans(edit::joined_spans(clip_spans(k - 1), right, last_len));
        } else {
            spans.front() = std::move(left);
            spans.back() = edit::joined_spans({}, right, last_len);
        }
        if (carry) {
            for (int r : _internal_clipboard_pbl) {
                if (r < k) e.marks.push_back(y + r);
            }
        }
        e.cy = y + k - 1;
        e.cx = last_len;
    }
    if (mark) e.marks.push_back(y);
    std::sort(e.marks.begin(), e.marks.end());
    e.marks.erase(std::unique(e.marks.begin(), e.marks.end()), e.marks.end());
    e.lines = std::move(pasted);
    e.fmt = std::move(spans);
    e.sync_fmt = true;
    e.message = U"Pasted " + count_text(text.size()) + U" character(s).";
    _replace_range(std::move(e));
}
