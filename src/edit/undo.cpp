// Undo records, the undo and redo commands, and the one way a line edit is
// carried out.
//
// Every edit either completes or changes nothing: it builds what it needs
// aside (new lines, spans, page-break and fold marks, room in the vectors, a
// slot on the stack) and then puts it in place with moves and swaps that
// cannot fail. A record keeps only the side of its edit that is not in the
// document, so undo and redo swap lines with the document instead of copying
// them, and a bulk edit's record costs the lines it changed, once; a change
// of bold or italic keeps no lines, only how to make the spans again.
#include "core/editor.h"
#include "edit/helpers.h"
#include "platform/utf8.h"

#include <algorithm>
#include <new>
#include <string>

namespace {

// Replaces count entries of v from lo by the entries of with. It cannot fail
// when v has room for the entries it gains (see make_room).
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

// Room for `more` entries, grown the way push_back grows, so that a run of
// Enter keys does not copy the line table each time.
template <class T>
void make_room(std::vector<T>& v, size_t more) {
    const size_t need = v.size() + more;
    if (need > v.capacity()) v.reserve(std::max(need, 2 * v.capacity()));
}

// Whether the marks in [lo, hi) are exactly `v`.
bool marks_equal(const std::set<int>& marks, int lo, int hi, const std::vector<int>& v) {
    size_t i = 0;
    for (auto it = marks.lower_bound(lo); it != marks.end() && *it < hi; ++it, ++i) {
        if (i >= v.size() || v[i] != *it) return false;
    }
    return i == v.size();
}

// The marks once lines [lo, hi_old) became [lo, hi_new), with `inside` on the new lines.
std::set<int> marks_after(const std::set<int>& marks, int lo, int hi_old, int hi_new, const std::vector<int>& inside) {
    std::set<int> out;
    for (auto it = marks.begin(); it != marks.end() && *it < lo; ++it) out.insert(out.end(), *it);
    for (int m : inside) out.insert(m);
    for (auto it = marks.lower_bound(hi_old); it != marks.end(); ++it) out.insert(out.end(), *it + hi_new - hi_old);
    return out;
}

// Keeps the part of t between `front` characters at its start and `back` at
// its end, in storage of its own size (a long line's buffer is not kept).
// Cannot fail: a failed shrink keeps the larger buffer.
void cut_ends(Text& t, size_t front, size_t back) noexcept {
    t.erase(t.size() - back);
    t.erase(0, front);
    t.shrink_to_fit();
}

// A completed record whose old side it holds and whose new side stands in
// the document: drops the text both share at the ends of the range.
void share_ends(UndoSnapshot& snap, const std::vector<Text>& lines) noexcept {
    auto& o = snap.old_lines;
    const int nn = snap.new_count;
    if (snap.in_line || snap.head || snap.tail || o.empty() || nn == 0 || !snap.rows.empty()) return;
    const Text& of = o.front();
    const Text& nf = lines[snap.lo];
    size_t head = static_cast<size_t>(std::mismatch(of.begin(), of.begin() + std::min(of.size(), nf.size()), nf.begin()).first -
                                      of.begin());
    // On a one-line side the tail may not reach into the head.
    const Text& ol = o.back();
    const Text& nl = lines[snap.lo + nn - 1];
    size_t room = std::min(ol.size() - (o.size() == 1 ? head : 0), nl.size() - (nn == 1 ? head : 0));
    size_t tail = 0;
    while (tail < room && ol[ol.size() - 1 - tail] == nl[nl.size() - 1 - tail]) ++tail;
    if (head == 0 && tail == 0) return;
    if (o.size() == 1) {
        cut_ends(o.front(), head, tail);
    } else {
        cut_ends(o.front(), head, 0);
        cut_ends(o.back(), 0, tail);
    }
    snap.head = head;
    snap.tail = tail;
}

}  // namespace

void Editor::_close_push() noexcept {
    while (_undo_stack.size() > UNDO_CAPACITY) _undo_stack.pop_front();
    _redo_stack.clear();
}

// A keystroke inside line ly: it is about to replace the `count` characters
// from col. Only those are recorded, never the line; the finalize takes what
// stands there then. Such an edit changes no other line.
// The record goes on without touching the rest of the history: a keystroke
// that fails after this takes it off again (PendingRecord), and only a
// completed one drops the oldest record and ends redo (_close_push).
void Editor::_push_undo_chars(int ly, int col, int count) {
    const Text& line = lines[ly];
    UndoSnapshot snap;
    snap.lo = ly;
    snap.head = static_cast<size_t>(col);
    snap.tail = line.size() - static_cast<size_t>(col + count);
    snap.old_lines = {line.substr(col, count)};
    snap.old_fmt = {fmt_lines[ly]};
    snap.old_marks = edit::marks_in(pagebreak_lines, ly, ly + 1);
    snap.old_count = 1;
    snap.old_cx = cx;
    snap.old_cy = cy;
    snap.in_line = true;
    _undo_stack.push_back(std::move(snap));
}

// Completes the record of an edit that is done: the new side is the
// document's lines [lo, hi_new), which stay there.
void Editor::_finalize_undo(int hi_new) {
    if (_undo_stack.empty()) return;
    UndoSnapshot& snap = _undo_stack.back();
    int lo = snap.lo;
    int hi = std::clamp(hi_new, lo, static_cast<int>(lines.size()));
    if (snap.in_line) hi = lo + 1;
    snap.new_count = hi - lo;
    snap.new_cx = cx;
    snap.new_cy = cy;
    // Marks behind the range move when the line count changes.
    int old_hi = lo + snap.old_count;
    snap.pbl_same = marks_equal(pagebreak_lines, lo, hi, snap.old_marks) &&
                    (old_hi == hi || pagebreak_lines.lower_bound(hi) == pagebreak_lines.end());
    share_ends(snap, lines);
    _close_push();
}

void Editor::_replace_range(RangeEdit e) {
    const int lo = e.lo;
    const int hi = e.hi;
    // Lines changed in place, or only their spans: no line comes or goes,
    // and the page breaks stay.
    const bool in_place = !e.rows.empty() || e.toggle;
    const int k = in_place ? hi - lo : static_cast<int>(e.lines.size());
    if (!in_place) e.fmt.resize(e.lines.size());

    // Everything that can fail comes first.
    UndoSnapshot rec;
    rec.lo = lo;
    rec.old_count = hi - lo;
    rec.new_count = e.second ? e.first_count : k;
    rec.old_cx = cx;
    rec.old_cy = cy;
    rec.new_cy = e.second ? e.first_cursor.first : e.cy;
    rec.new_cx = e.second ? e.first_cursor.second : e.cx;
    std::set<int> marks;
    if (!in_place) {
        rec.old_marks = edit::marks_in(pagebreak_lines, lo, hi);
        rec.old_lines.reserve(hi - lo);
        rec.old_fmt.reserve(hi - lo);
        marks = marks_after(pagebreak_lines, lo, hi, lo + k, e.marks);
    }
    rec.pbl_same = in_place || (!e.second && marks == pagebreak_lines);
    std::set<int> folds;
    if (e.folds != FoldRule::clear) {
        folds = _folded_chapters;
        if (e.folds == FoldRule::unfold_range) folds.erase(folds.lower_bound(lo), folds.lower_bound(hi));
        edit::remap_marks(folds, hi, lo + k);
    }
    if (k > hi - lo) {
        make_room(lines, k - (hi - lo));
        make_room(fmt_lines, k - (hi - lo));
    }
    _undo_stack.emplace_back();
    PendingRecord pending{*this};
    if (e.second) _undo_stack.emplace_back();
    pending.done = true;

    // Nothing below can fail.
    if (e.toggle) {
        // The old spans go; the record can make them again.
        for (int i = lo; i < hi; ++i) fmt_lines[i].swap(e.fmt[i - lo]);
        rec.toggle = std::move(e.toggle);
    } else if (in_place) {
        for (size_t i = 0; i < e.rows.size(); ++i) {
            lines[e.rows[i]].swap(e.lines[i]);
            fmt_lines[e.rows[i]].swap(e.fmt[i]);
        }
        rec.old_lines.swap(e.lines);
        rec.old_fmt.swap(e.fmt);
        rec.rows.swap(e.rows);
    } else {
        for (int i = lo; i < hi; ++i) {
            rec.old_lines.push_back(std::move(lines[i]));
            rec.old_fmt.push_back(std::move(fmt_lines[i]));
        }
        splice(lines, lo, hi - lo, std::move(e.lines));
        splice(fmt_lines, lo, hi - lo, std::move(e.fmt));
        pagebreak_lines.swap(marks);
    }
    cy = e.cy;
    cx = e.cx;
    if (e.second) {
        _undo_stack[_undo_stack.size() - 2] = std::move(rec);
        UndoSnapshot& two = _undo_stack.back();
        two = std::move(*e.second);
        two.new_count = k;
        two.new_cx = cx;
        two.new_cy = cy;
        two.pbl_same = false;
        share_ends(two, lines);
    } else {
        share_ends(rec, lines);
        _undo_stack.back() = std::move(rec);
    }
    _close_push();

    modified = true;
    message.swap(e.message);
    if (e.clear_selection) _sel_anchor.reset();
    if (e.sync_fmt) _sync_cur_fmt();
    const bool had_folds = !_folded_chapters.empty();
    _map_lines_changed(lo, hi, k);
    _folded_chapters.swap(folds);
    _folds_keep_headings();
    if (had_folds || !_folded_chapters.empty()) _invalidate_rows();
}

// Writes the side the record holds into the document and keeps the side it
// took out instead. Throws before it changes anything, or completes.
std::tuple<int, int, int> Editor::_apply_snap(UndoSnapshot& snap, bool forward) {
    const int lo = snap.lo;
    auto& put_lines = forward ? snap.new_lines : snap.old_lines;
    auto& put_fmt = forward ? snap.new_fmt : snap.old_fmt;
    auto& put_marks = forward ? snap.new_marks : snap.old_marks;
    auto& keep_lines = forward ? snap.old_lines : snap.new_lines;
    auto& keep_fmt = forward ? snap.old_fmt : snap.new_fmt;
    auto& keep_marks = forward ? snap.old_marks : snap.new_marks;
    const int replaced = forward ? snap.old_count : snap.new_count;
    const int restored = forward ? snap.new_count : snap.old_count;
    const size_t head = snap.head;
    const size_t tail = snap.tail;
    const int to_cx = forward ? snap.new_cx : snap.old_cx;
    const int to_cy = forward ? snap.new_cy : snap.old_cy;

    if (snap.toggle) {
        // Spans alone: made from the toggle, the record stays as it is.
        std::vector<SpanList> spans = edit::toggled_spans(std::span(fmt_lines.data() + lo, replaced),
                                                          std::span(lines.data() + lo, replaced), lo, *snap.toggle,
                                                          forward);
        for (int i = 0; i < replaced; ++i) fmt_lines[lo + i].swap(spans[i]);
        cx = to_cx;
        cy = to_cy;
        return {lo, replaced, restored};
    }
    if (!snap.rows.empty()) {
        // Lines changed in place: the record's lines and the document's trade places.
        for (size_t i = 0; i < snap.rows.size(); ++i) {
            lines[snap.rows[i]].swap(put_lines[i]);
            fmt_lines[snap.rows[i]].swap(put_fmt[i]);
        }
        keep_lines.swap(put_lines);
        keep_fmt.swap(put_fmt);
        cx = to_cx;
        cy = to_cy;
        return {lo, replaced, restored};
    }

    std::vector<Text> took;
    std::vector<SpanList> took_fmt;
    took.reserve(replaced);
    took_fmt.reserve(replaced);
    std::vector<int> took_marks = edit::marks_in(pagebreak_lines, lo, lo + replaced);
    std::set<int> marks;
    if (!snap.pbl_same) marks = marks_after(pagebreak_lines, lo, lo + replaced, lo + restored, put_marks);

    if (replaced == 1 && restored == 1) {
        // One line on both sides: only its middle changes, in place.
        Text& line = lines[lo];
        const size_t mid = line.size() - head - tail;
        took.push_back(line.substr(head, mid));
        line.replace(head, mid, put_lines.front());  // the last step that may fail
        took_fmt.push_back(std::move(fmt_lines[lo]));
        fmt_lines[lo] = std::move(put_fmt.front());
    } else {
        // Both sides hold lines when they share ends.
        Text front_in, back_in, front_out, back_out;
        if (head > 0 || tail > 0) {
            const Text& first = lines[lo];
            const Text& last = lines[lo + replaced - 1];
            front_in = first.substr(0, head) + put_lines.front();
            if (restored == 1) {
                front_in.append(last, last.size() - tail, tail);
            } else {
                back_in = put_lines.back();
                back_in.append(last, last.size() - tail, tail);
            }
            if (replaced == 1) {
                front_out = first.substr(head, first.size() - head - tail);
            } else {
                front_out = first.substr(head);
                back_out = last.substr(0, last.size() - tail);
            }
        }
        if (restored > replaced) {
            make_room(lines, restored - replaced);
            make_room(fmt_lines, restored - replaced);
        }
        // Nothing below can fail.
        for (int i = lo; i < lo + replaced; ++i) {
            took.push_back(std::move(lines[i]));
            took_fmt.push_back(std::move(fmt_lines[i]));
        }
        if (head > 0 || tail > 0) {
            took.front().swap(front_out);
            if (replaced > 1) took.back().swap(back_out);
            put_lines.front().swap(front_in);
            if (restored > 1) put_lines.back().swap(back_in);
        }
        splice(lines, lo, replaced, std::move(put_lines));
        splice(fmt_lines, lo, replaced, std::move(put_fmt));
    }
    if (!snap.pbl_same) pagebreak_lines.swap(marks);
    std::vector<Text>().swap(put_lines);
    std::vector<SpanList>().swap(put_fmt);
    std::vector<int>().swap(put_marks);
    keep_lines = std::move(took);
    keep_fmt = std::move(took_fmt);
    keep_marks = std::move(took_marks);
    cx = to_cx;
    cy = to_cy;
    return {lo, replaced, restored};
}

// Moves the top record of `from` to `to`, applied; throws before anything
// changes, or completes.
void Editor::_undo_step(bool forward) {
    auto& from = forward ? _redo_stack : _undo_stack;
    auto& to = forward ? _undo_stack : _redo_stack;
    UndoSnapshot& snap = from.back();
    const int lo = snap.lo;
    const int replaced = forward ? snap.old_count : snap.new_count;
    const int restored = forward ? snap.new_count : snap.old_count;
    Text msg = Text(forward ? U"Redo. (" : U"Undo. (") + T(std::to_string(from.size() - 1)) + U" left)";
    std::set<int> folds = _folds_moved(lo + replaced, lo + restored);
    to.emplace_back();
    try {
        _apply_snap(snap, forward);
    } catch (...) {
        to.pop_back();
        throw;
    }
    // Nothing below can fail.
    to.back() = std::move(snap);
    from.pop_back();
    const bool had_folds = !_folded_chapters.empty();
    try {
        _undo_update_map(to.back(), lo, replaced, restored);
    } catch (...) {
        _invalidate_map();
    }
    _folded_chapters.swap(folds);
    _folds_keep_headings();
    if (had_folds || !_folded_chapters.empty()) _invalidate_rows();
    modified = true;
    _sync_cur_fmt();
    message.swap(msg);
}

void Editor::do_undo() {
    if (_undo_stack.empty()) {
        _show_message(U"Nothing to undo.");
        return;
    }
    _undo_step(false);
}

void Editor::do_redo() {
    if (_redo_stack.empty()) {
        _show_message(U"Nothing to redo.");
        return;
    }
    _undo_step(true);
}

void Editor::_map_lines_changed(int lo, int hi, int new_count) noexcept {
    try {
        _update_map_lines(lo, hi, new_count);
    } catch (...) {
        // The map is only a cache of the document: it is built again whole.
        _invalidate_map();
    }
}

std::set<int> Editor::_folds_moved(int hi_old, int hi_new) const {
    std::set<int> folds = _folded_chapters;
    edit::remap_marks(folds, hi_old, hi_new);
    return folds;
}

// A fold mark only ever names a heading line.
void Editor::_folds_keep_headings() noexcept {
    for (auto it = _folded_chapters.begin(); it != _folded_chapters.end();) {
        bool ok = *it >= 0 && *it < static_cast<int>(lines.size()) && edit::is_heading(lines[*it]);
        it = ok ? std::next(it) : _folded_chapters.erase(it);
    }
}
