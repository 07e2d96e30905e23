// Undo records and the undo and redo commands.
//
// A keystroke's record holds only its lines and the page-break marks on them.
// A bulk edit first records the whole document, but once it completes only
// the lines (and marks) it really changed are kept, so two hundred bulk edits
// on a long document cost what they changed, not two hundred copies of it.
#include "core/editor.h"
#include "edit/helpers.h"

#include <algorithm>
#include <new>
#include <string>

namespace {

template <class T>
std::vector<T> slice(const std::vector<T>& v, int lo, int hi) {
    return std::vector<T>(v.begin() + lo, v.begin() + hi);
}

// Replaces count entries of v from lo by the entries of with.
template <class T>
void splice(std::vector<T>& v, int lo, int count, std::vector<T> with) {
    int n = static_cast<int>(with.size());
    int common = std::min(count, n);
    std::move(with.begin(), with.begin() + common, v.begin() + lo);
    if (count > n) {
        v.erase(v.begin() + lo + common, v.begin() + lo + count);
    } else {
        v.insert(v.begin() + lo + common, std::make_move_iterator(with.begin() + common),
                 std::make_move_iterator(with.end()));
    }
}

bool has_mark(const std::vector<int>& sorted, int line) { return std::binary_search(sorted.begin(), sorted.end(), line); }

// Keeps the part of t between `front` characters at its start and `back` at
// its end, in storage of its own size (a long line's buffer is not kept).
void cut_ends(Text& t, size_t front, size_t back) {
    t.erase(t.size() - back);
    t.erase(0, front);
    t.shrink_to_fit();
}

// Drops the text both sides of a completed record share at the ends of its
// range; see UndoSnapshot.
void share_ends(UndoSnapshot& snap) {
    auto& o = snap.old_lines;
    auto& n = snap.new_lines;
    if (o.empty() || n.empty()) return;
    const Text& of = o.front();
    const Text& nf = n.front();
    size_t head = static_cast<size_t>(std::mismatch(of.begin(), of.begin() + std::min(of.size(), nf.size()), nf.begin()).first -
                                      of.begin());
    // On a one-line side the tail may not reach into the head.
    const Text& ol = o.back();
    const Text& nl = n.back();
    size_t room = std::min(ol.size() - (o.size() == 1 ? head : 0), nl.size() - (n.size() == 1 ? head : 0));
    size_t tail = 0;
    while (tail < room && ol[ol.size() - 1 - tail] == nl[nl.size() - 1 - tail]) ++tail;
    if (head == 0 && tail == 0) return;
    for (auto* side : {&o, &n}) {
        if (side->size() == 1) {
            cut_ends(side->front(), head, tail);
        } else {
            cut_ends(side->front(), head, 0);
            cut_ends(side->back(), 0, tail);
        }
    }
    snap.head += head;
    snap.tail += tail;
}

}  // namespace

void Editor::_push_snapshot(UndoSnapshot snap) {
    // Once another record is pushed, the last record can no longer be refilled.
    _bulk_base = BulkBase{};
    snap.serial = ++_undo_serial;
    _undo_stack.push_back(std::move(snap));
    if (_undo_stack.size() > UNDO_CAPACITY) _undo_stack.pop_front();
    _redo_stack.clear();
}

void Editor::_push_undo(int lo, int hi_old) {
    int hi = std::min(hi_old, static_cast<int>(lines.size()));
    UndoSnapshot snap;
    snap.lo = lo;
    snap.old_lines = slice(lines, lo, hi);
    snap.old_fmt = slice(fmt_lines, lo, hi);
    snap.old_marks = edit::marks_in(pagebreak_lines, lo, hi);
    snap.old_cx = cx;
    snap.old_cy = cy;
    snap.lines_at_push = static_cast<int>(lines.size());
    snap.fmts_at_push = static_cast<int>(fmt_lines.size());
    snap.marks_at_push.assign(pagebreak_lines.begin(), pagebreak_lines.end());
    _push_snapshot(std::move(snap));
}

// A keystroke inside line ly: it is about to replace the `count` characters
// from col. Only those are recorded, never the line; the finalize takes what
// stands there then. Such an edit changes no other line.
void Editor::_push_undo_chars(int ly, int col, int count) {
    const Text& line = lines[ly];
    UndoSnapshot snap;
    snap.lo = ly;
    snap.head = static_cast<size_t>(col);
    snap.tail = line.size() - static_cast<size_t>(col + count);
    snap.old_lines = {line.substr(col, count)};
    snap.old_fmt = {fmt_lines[ly]};
    snap.old_marks = edit::marks_in(pagebreak_lines, ly, ly + 1);
    snap.old_cx = cx;
    snap.old_cy = cy;
    snap.in_line = true;
    _push_snapshot(std::move(snap));
}

void Editor::_push_undo_bulk() {
    UndoSnapshot snap;
    snap.lo = 0;
    snap.old_lines = lines;
    snap.old_fmt = fmt_lines;
    snap.old_marks.assign(pagebreak_lines.begin(), pagebreak_lines.end());
    snap.old_cx = cx;
    snap.old_cy = cy;
    snap.whole = true;
    _push_snapshot(std::move(snap));
}

// A finalize that reaches a record completed already (an edit nested in an
// outer one) fills it again: its full old side comes back first. The records
// below it belong to the outer edits; they stay incomplete and are never
// applied, so their contents can go.
void Editor::_reopen_top(UndoSnapshot& snap) {
    if (!snap.has_new) return;
    if (_bulk_base.serial == snap.serial) {
        snap.lo = _bulk_base.lo;
        snap.old_lines = std::move(_bulk_base.lines);
        snap.old_fmt = std::move(_bulk_base.fmt);
        snap.old_marks = std::move(_bulk_base.marks);
        snap.whole = _bulk_base.whole;
        snap.head = snap.tail = 0;
        snap.in_line = false;
        _bulk_base = BulkBase{};
    }
    for (auto it = std::next(_undo_stack.rbegin()); it != _undo_stack.rend() && !it->has_new; ++it) {
        it->old_lines.clear();
        it->old_fmt.clear();
        it->old_marks.clear();
        it->marks_at_push.clear();
        it->whole = false;
        it->in_line = false;
        it->lines_at_push = -1;
    }
}

// An outer edit may still refill this record (its own record lies incomplete
// below): keep the full old side until the next push, whole lines only. A
// whole-document side is taken over (take) rather than copied. Returns
// whether it was kept.
bool Editor::_keep_base_if_nested(UndoSnapshot& snap, bool take) {
    bool nested = _undo_stack.size() >= 2 && !_undo_stack[_undo_stack.size() - 2].has_new;
    if (!nested) return false;
    _bulk_base.serial = snap.serial;
    _bulk_base.lo = snap.lo;
    _bulk_base.whole = snap.whole;
    if (snap.in_line) {
        // The line as it was: the edit changed only its middle.
        const Text& now = lines[snap.lo];
        _bulk_base.lines = {now.substr(0, snap.head) + snap.old_lines.front() + now.substr(now.size() - snap.tail)};
    } else {
        _bulk_base.lines = take ? std::move(snap.old_lines) : snap.old_lines;
    }
    _bulk_base.fmt = take ? std::move(snap.old_fmt) : snap.old_fmt;
    _bulk_base.marks = snap.old_marks;
    return true;
}

void Editor::_fill_new_side(UndoSnapshot& snap, int hi_new) {
    _keep_base_if_nested(snap, false);
    int lo = snap.lo;
    int hi = std::clamp(hi_new, lo, static_cast<int>(lines.size()));
    if (snap.in_line) {
        hi = lo + 1;
        const Text& line = lines[lo];
        snap.new_lines = {line.substr(snap.head, line.size() - snap.head - snap.tail)};
    } else {
        snap.new_lines = slice(lines, lo, hi);
    }
    snap.new_fmt = slice(fmt_lines, lo, hi);
    snap.new_marks = edit::marks_in(pagebreak_lines, lo, hi);
    snap.new_cx = cx;
    snap.new_cy = cy;
    snap.has_new = true;
    snap.whole = false;
    std::vector<int>().swap(snap.marks_at_push);
    // Marks behind the range move when the line count changes.
    int old_hi = lo + static_cast<int>(snap.old_lines.size());
    snap.pbl_same = snap.old_marks == snap.new_marks &&
                    (old_hi == hi || pagebreak_lines.lower_bound(hi) == pagebreak_lines.end());
    share_ends(snap);
}

void Editor::_finalize_undo(int hi_new) {
    if (_undo_stack.empty()) return;
    _reopen_top(_undo_stack.back());
    _fill_new_side(_undo_stack.back(), hi_new);
}

void Editor::_finalize_undo_bulk() {
    if (_undo_stack.empty()) return;
    UndoSnapshot& snap = _undo_stack.back();
    _reopen_top(snap);
    if (!snap.whole) {
        // Not a whole-document record: fill it the plain way.
        _fill_new_side(snap, static_cast<int>(lines.size()));
        return;
    }
    _trim_bulk(snap);
}

// Completes a whole-document record, keeping only the range it changed: the
// lines before it and behind it are equal on both sides, spans and page-break
// marks included.
void Editor::_trim_bulk(UndoSnapshot& snap) {
    const int no = static_cast<int>(snap.old_lines.size());
    const int nn = static_cast<int>(lines.size());
    auto same = [&](int i, int j) {
        return snap.old_lines[i] == lines[j] && snap.old_fmt[i] == fmt_lines[j] &&
               has_mark(snap.old_marks, i) == (pagebreak_lines.count(j) > 0);
    };
    int p = 0;
    while (p < std::min(no, nn) && same(p, p)) ++p;
    int s = 0;
    while (s < std::min(no, nn) - p && same(no - 1 - s, nn - 1 - s)) ++s;

    std::vector<int> all_new(pagebreak_lines.begin(), pagebreak_lines.end());
    snap.pbl_same = snap.old_marks == all_new;

    std::vector<Text> old_lines;
    std::vector<SpanList> old_fmt;
    if (_keep_base_if_nested(snap, true)) {
        old_lines = slice(_bulk_base.lines, p, no - s);
        old_fmt = slice(_bulk_base.fmt, p, no - s);
    } else {
        old_lines.assign(std::make_move_iterator(snap.old_lines.begin() + p),
                         std::make_move_iterator(snap.old_lines.begin() + (no - s)));
        old_fmt.assign(std::make_move_iterator(snap.old_fmt.begin() + p),
                       std::make_move_iterator(snap.old_fmt.begin() + (no - s)));
    }
    std::vector<int> old_marks;
    for (int m : snap.old_marks) {
        if (m >= p && m < no - s) old_marks.push_back(m);
    }
    snap.lo = p;
    snap.old_lines = std::move(old_lines);
    snap.old_fmt = std::move(old_fmt);
    snap.old_marks = std::move(old_marks);
    snap.whole = false;
    snap.new_lines = slice(lines, p, nn - s);
    snap.new_fmt = slice(fmt_lines, p, nn - s);
    snap.new_marks = edit::marks_in(pagebreak_lines, p, nn - s);
    snap.new_cx = cx;
    snap.new_cy = cy;
    snap.has_new = true;
    share_ends(snap);
}

std::tuple<int, int, int> Editor::_apply_snap(const UndoSnapshot& snap, bool forward) {
    const int lo = snap.lo;
    const auto& side_lines = forward ? snap.new_lines : snap.old_lines;
    const auto& side_fmt = forward ? snap.new_fmt : snap.old_fmt;
    const auto& side_marks = forward ? snap.new_marks : snap.old_marks;
    const int replaced = static_cast<int>(forward ? snap.old_lines.size() : snap.new_lines.size());
    const int restored = static_cast<int>(side_lines.size());
    if (replaced == 1 && restored == 1) {
        // One line on both sides: only its middle changes, in place.
        Text& line = lines[lo];
        line.replace(snap.head, line.size() - snap.head - snap.tail, side_lines.front());
        fmt_lines[lo] = side_fmt.front();
    } else {
        std::vector<Text> put(side_lines);
        if (snap.head > 0 || snap.tail > 0) {  // both sides hold lines then
            put.front().insert(0, lines[lo], 0, snap.head);
            const Text& last = lines[lo + replaced - 1];
            put.back().append(last, last.size() - snap.tail, snap.tail);
        }
        splice(lines, lo, replaced, std::move(put));
        splice(fmt_lines, lo, replaced, side_fmt);
    }
    edit::remap_marks(pagebreak_lines, lo + replaced, lo + restored);
    edit::replace_marks_in(pagebreak_lines, lo, lo + restored, side_marks);
    cx = forward ? snap.new_cx : snap.old_cx;
    cy = forward ? snap.new_cy : snap.old_cy;
    return {lo, replaced, restored};
}

Editor::CommandStart Editor::_command_start() const { return {_undo_serial, modified, _folded_chapters}; }

// Every change of the document lies in a record pushed since the command
// began: completed ones are applied backward, the one left incomplete by the
// failure gets its old side back, newest first.
void Editor::_recover_command(CommandStart start) {
    _bulk_base = BulkBase{};
    try {
        while (!_undo_stack.empty() && _undo_stack.back().serial > start.serial) {
            UndoSnapshot& s = _undo_stack.back();
            const int old_count = static_cast<int>(s.old_lines.size());
            if (s.has_new) {
                _apply_snap(s, false);
            } else if (s.whole) {
                lines = std::move(s.old_lines);
                fmt_lines = std::move(s.old_fmt);
                pagebreak_lines = std::set<int>(s.old_marks.begin(), s.old_marks.end());
            } else if (s.in_line) {
                Text& line = lines[s.lo];
                line.replace(s.head, line.size() - s.head - s.tail, s.old_lines.front());
                fmt_lines[s.lo] = s.old_fmt.front();
            } else if (s.lines_at_push >= 0) {
                // The range has grown or shrunk by what the line count did.
                int now_lines = old_count + static_cast<int>(lines.size()) - s.lines_at_push;
                int now_fmts = old_count + static_cast<int>(fmt_lines.size()) - s.fmts_at_push;
                splice(lines, s.lo, now_lines, s.old_lines);
                splice(fmt_lines, s.lo, now_fmts, s.old_fmt);
                pagebreak_lines = std::set<int>(s.marks_at_push.begin(), s.marks_at_push.end());
            }
            cx = s.old_cx;
            cy = s.old_cy;
            _undo_stack.pop_back();
        }
    } catch (const std::bad_alloc&) {
        // Nothing more can be put back; the document stays usable below.
    }
    if (fmt_lines.size() != lines.size()) fmt_lines.resize(lines.size());
    if (lines.empty()) {
        lines.emplace_back();
        fmt_lines.emplace_back();
    }
    cy = std::clamp(cy, 0, static_cast<int>(lines.size()) - 1);
    cx = std::clamp(cx, 0, static_cast<int>(lines[cy].size()));
    modified = start.modified;
    _folded_chapters = std::move(start.folds);
    _words_valid = false;
    _invalidate_map();
    _sync_cur_fmt();
    _show_message(MSG_OUT_OF_MEMORY);
}

void Editor::do_undo() {
    if (_undo_stack.empty()) {
        _show_message(U"Nothing to undo.");
        return;
    }
    _bulk_base = BulkBase{};
    UndoSnapshot snap = std::move(_undo_stack.back());
    _undo_stack.pop_back();
    if (!snap.has_new) {
        _show_message(U"Undo error (incomplete snapshot).");
        return;
    }
    _redo_stack.push_back(std::move(snap));
    auto [lo, replaced, restored] = _apply_snap(_redo_stack.back(), false);
    _undo_update_map(_redo_stack.back(), lo, replaced, restored);
    _folds_follow(lo + replaced, lo + restored);
    modified = true;
    _sync_cur_fmt();
    std::string n = std::to_string(_undo_stack.size());
    _show_message(U"Undo. (" + Text(n.begin(), n.end()) + U" left)");
}

void Editor::do_redo() {
    if (_redo_stack.empty()) {
        _show_message(U"Nothing to redo.");
        return;
    }
    _bulk_base = BulkBase{};
    _undo_stack.push_back(std::move(_redo_stack.back()));
    _redo_stack.pop_back();
    auto [lo, replaced, restored] = _apply_snap(_undo_stack.back(), true);
    _undo_update_map(_undo_stack.back(), lo, replaced, restored);
    _folds_follow(lo + replaced, lo + restored);
    modified = true;
    _sync_cur_fmt();
    std::string n = std::to_string(_redo_stack.size());
    _show_message(U"Redo. (" + Text(n.begin(), n.end()) + U" left)");
}

void Editor::_folds_follow(int hi_old, int hi_new) {
    if (_folded_chapters.empty()) return;
    edit::remap_marks(_folded_chapters, hi_old, hi_new);
    // A mark only ever names a heading line.
    for (auto it = _folded_chapters.begin(); it != _folded_chapters.end();) {
        bool ok = *it >= 0 && *it < static_cast<int>(lines.size()) && edit::is_heading(lines[*it]);
        it = ok ? std::next(it) : _folded_chapters.erase(it);
    }
    _invalidate_map();
}
