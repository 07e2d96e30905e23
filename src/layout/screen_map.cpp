// The screen map: every display row of the document, with the per-line tables
// that let an edit re-wrap only the lines it replaced, and the prefix sums of
// page-break rules that make counting rules between two rows one subtraction.
#include "core/editor.h"
#include "core/whitespace.h"
#include "layout/layout.h"

#include <algorithm>

namespace {

const Text FOLD_LABEL = U" \u2500\u2500 Folded (ESC # to unfold)";

// Replaces v[pos, pos + remove) by the items of repl, moving as little as possible.
template <class T>
void splice(std::vector<T>& v, size_t pos, size_t remove, std::vector<T>&& repl) {
    size_t common = std::min(remove, repl.size());
    std::move(repl.begin(), repl.begin() + common, v.begin() + pos);
    if (remove > common)
        v.erase(v.begin() + pos + common, v.begin() + pos + remove);
    else
        v.insert(v.begin() + pos + common, std::make_move_iterator(repl.begin() + common),
                 std::make_move_iterator(repl.end()));
}

}  // namespace

int Editor::_text_width() const {
    int c = std::max(1, cols());
    return std::max(1, c - 2 * TEXT_MARGIN);
}

bool Editor::_row_has_rule(const ScreenRow& row) const {
    return row.start == 0 && pagebreak_lines.count(row.line) && !_folded_chapters.count(row.line);
}

Text Editor::_fold_row_text(const Text& heading, int width) {
    // The label is plain one-cell text; the heading is cut and padded by cells.
    const int w = std::max(0, width);
    const int label = static_cast<int>(FOLD_LABEL.size());
    Text t = fit_cells(rstrip_space(heading), std::max(0, w - label));
    t += FOLD_LABEL;
    return fit_cells(t, w);
}

Text Editor::_row_text(const ScreenRow& row) const {
    if (row.line < 0 || row.line >= static_cast<int>(lines.size())) return Text();
    const Text& line = lines[row.line];
    if (row.folded) return _fold_row_text(line, row.length);
    size_t start = std::min(static_cast<size_t>(std::max(0, row.start)), line.size());
    return line.substr(start, static_cast<size_t>(std::max(0, row.length)));
}

const std::vector<ScreenRow>& Editor::_build_screen_map() {
    const int c = std::max(1, cols());
    const int n = static_cast<int>(lines.size());
    if (!_map_dirty && _map_cache_cols == c && _map_cache_nlines == n && !_screen_map.empty())
        return _screen_map;
    try {
        _rebuild_rows();
    } catch (...) {
        // A half-built map must not be patched: empty tables make the patch
        // decline until a build completes.
        _screen_map.clear();
        _sm_lines.clear();
        _sm_line_starts.clear();
        _sep_prefix.clear();
        _map_dirty = true;
        throw;
    }
    return _screen_map;
}

void Editor::_rebuild_rows() {
    const int n = static_cast<int>(lines.size());
    const int w = _text_width();
    std::vector<char> hidden(n, 0), folded(n, 0);
    for (int h : _folded_chapters) {
        if (h < 0 || h >= n) continue;  // a mark that names no line does nothing
        folded[h] = 1;
        if (auto body = _chapter_body_range(h))
            std::fill(hidden.begin() + body->first, hidden.begin() + body->second + 1, 1);
    }

    // While a chapter is folded most edits (all that add or remove lines or
    // touch a heading) rebuild the rows, so the chunks of every line are
    // kept, patched by the edits like the word counts, and a rebuild copies
    // them instead of wrapping. Without folds nothing is kept: the chunks
    // still kept serve the rebuild that unfolds the last chapter, then go.
    const bool folds = !_folded_chapters.empty();
    const bool cached = _wrap_cache_valid && _wrap_cache_width == w && static_cast<int>(_wrap_cache.size()) == n;
    if (folds && !cached) {
        _wrap_cache_valid = false;
        _wrap_cache.clear();
        _wrap_cache.reserve(n);
        for (const Text& line : lines) _wrap_cache.push_back(_chunks_for_line(line, w));
        _wrap_cache_width = w;
        _wrap_cache_valid = true;
    }
    const bool from_cache = folds || cached;

    // The tables are rebuilt in place: an entry of _sm_lines that already
    // holds the right chunks (the edits keep it in step with the lines) is
    // left alone, and no table is allocated anew.
    _sm_lines.resize(n);
    _sm_line_starts.resize(n);
    _screen_map.clear();
    for (int ly = 0; ly < n; ++ly) {
        _sm_line_starts[ly] = static_cast<int>(_screen_map.size());
        std::vector<LineChunk>& chunks = _sm_lines[ly];
        if (hidden[ly]) {
            chunks.clear();
            continue;
        }
        if (folded[ly]) {
            if (chunks.size() != 1 || chunks[0] != LineChunk{0, w}) chunks.assign(1, LineChunk{0, w});
            _screen_map.push_back(ScreenRow{ly, 0, w, true});
            continue;
        }
        if (!from_cache)
            chunks = _chunks_for_line(lines[ly], w);
        else if (chunks != _wrap_cache[ly])
            chunks = _wrap_cache[ly];
        for (const LineChunk& ch : chunks) _screen_map.push_back(ScreenRow{ly, ch.start, ch.length, false});
    }
    if (!folds) {
        std::vector<std::vector<LineChunk>>().swap(_wrap_cache);
        _wrap_cache_valid = false;
    }
    // A document that shrank much gives the room back (a failed shrink keeps it).
    if (_screen_map.capacity() > 2 * _screen_map.size() + 4096) _screen_map.shrink_to_fit();
    if (_sm_lines.capacity() > 2 * _sm_lines.size() + 4096) {
        _sm_lines.shrink_to_fit();
        _sm_line_starts.shrink_to_fit();
    }
    _map_cache_cols = std::max(1, cols());
    _map_cache_nlines = n;
    _rebuild_sep_prefix();
    _map_dirty = false;
}

void Editor::_invalidate_map() {
    _map_dirty = true;
    // Whoever calls this may have changed lines in ways nobody reported.
    _wrap_cache_valid = false;
    _words_valid = false;
}

void Editor::_invalidate_rows() { _map_dirty = true; }

void Editor::_rebuild_sep_prefix() {
    _sep_prefix.resize(_screen_map.size() + 1);
    _sep_prefix[0] = 0;
    // The rows are in line order: one walk along the page breaks beside them
    // finds every mark without a search per row.
    auto mark = pagebreak_lines.begin();
    for (size_t i = 0; i < _screen_map.size(); ++i) {
        const ScreenRow& row = _screen_map[i];
        bool rule = false;
        if (row.start == 0) {
            while (mark != pagebreak_lines.end() && *mark < row.line) ++mark;
            rule = mark != pagebreak_lines.end() && *mark == row.line && !_folded_chapters.count(row.line);
        }
        _sep_prefix[i + 1] = _sep_prefix[i] + (rule ? 1 : 0);
    }
}

int Editor::_count_separators(const std::vector<ScreenRow>& sm, int from_sm_idx, int to_sm_idx) const {
    int lo = std::max(from_sm_idx, 0);
    int hi = std::min(to_sm_idx, static_cast<int>(sm.size()));
    if (lo >= hi || _sep_prefix.empty()) return 0;
    // A stale prefix table must not be read past its end.
    int last = static_cast<int>(_sep_prefix.size()) - 1;
    return _sep_prefix[std::min(hi, last)] - _sep_prefix[std::min(lo, last)];
}

void Editor::_update_map_lines(int lo, int hi, int new_count) {
    const int n = static_cast<int>(lines.size());
    if (lo < 0 || hi < lo || new_count < 0 || lo + new_count > n) {
        // Nothing sensible to patch: start over from the document.
        _invalidate_map();
        return;
    }
    const int c = std::max(1, cols());
    if (_map_cache_cols != c || _sm_lines.empty() || _sm_line_starts.size() != _sm_lines.size() ||
        !_fold_safe_patch(lo, hi, new_count)) {
        _lines_changed_unpatched(lo, hi, new_count);
        return;
    }
    std::vector<std::vector<LineChunk>> new_chunks = _recache_lines(lo, hi, new_count, true);

    const int line_shift = new_count - (hi - lo);
    const int nrows = static_cast<int>(_screen_map.size());
    const int table = static_cast<int>(_sm_line_starts.size());
    const int first_row = std::min(lo < table ? _sm_line_starts[lo] : nrows, nrows);
    const int end_row = std::clamp(hi < table ? _sm_line_starts[hi] : nrows, first_row, nrows);

    std::vector<ScreenRow> new_rows;
    std::vector<int> new_starts;
    new_starts.reserve(new_count);
    for (int i = 0; i < new_count; ++i) {
        new_starts.push_back(first_row + static_cast<int>(new_rows.size()));
        // With no lines added or removed a hidden line stays hidden (see _fold_safe_patch).
        if (!_folded_chapters.empty() && _sm_lines[lo + i].empty()) {
            new_chunks[i].clear();
            continue;
        }
        for (const LineChunk& ch : new_chunks[i]) new_rows.push_back(ScreenRow{lo + i, ch.start, ch.length, false});
    }
    const int row_shift = static_cast<int>(new_rows.size()) - (end_row - first_row);

    // The prefix splice reads the old row count at first_row, so it goes first.
    _splice_sep_prefix(first_row, end_row - first_row, new_rows);

    const int added = static_cast<int>(new_rows.size());
    splice(_screen_map, first_row, end_row - first_row, std::move(new_rows));
    if (line_shift != 0)
        for (size_t i = first_row + added; i < _screen_map.size(); ++i) _screen_map[i].line += line_shift;

    const int lo_c = std::min(lo, table);
    const int hi_c = std::min(hi, table);
    splice(_sm_lines, lo_c, hi_c - lo_c, std::move(new_chunks));
    splice(_sm_line_starts, lo_c, hi_c - lo_c, std::move(new_starts));
    if (row_shift != 0)
        for (size_t i = lo_c + new_count; i < _sm_line_starts.size(); ++i) _sm_line_starts[i] += row_shift;

    _map_cache_nlines = n;
}

// Counts the words of lines [lo, lo + new_count), which replaced [lo, hi),
// and, while chunks are kept, puts theirs in place of the old lines'. Returns
// the new lines' chunks when it wrapped them (always when `wrap`).
std::vector<std::vector<LineChunk>> Editor::_recache_lines(int lo, int hi, int new_count, bool wrap) {
    _words_replace(lo, hi, new_count);
    const int w = _text_width();
    const int old_n = static_cast<int>(_wrap_cache.size());
    if (_wrap_cache_valid && (_wrap_cache_width != w || hi > old_n ||
                              old_n - (hi - lo) + new_count != static_cast<int>(lines.size())))
        _wrap_cache_valid = false;
    std::vector<std::vector<LineChunk>> chunks;
    if (!_wrap_cache_valid && !wrap) return chunks;
    chunks.reserve(new_count);
    for (int i = 0; i < new_count; ++i) chunks.push_back(_chunks_for_line(lines[lo + i], w));
    if (_wrap_cache_valid) splice(_wrap_cache, lo, hi - lo, std::vector<std::vector<LineChunk>>(chunks));
    return chunks;
}

void Editor::_lines_changed_unpatched(int lo, int hi, int new_count) {
    const int n = static_cast<int>(lines.size());
    if (lo < 0 || hi < lo || new_count < 0 || lo + new_count > n) {
        _invalidate_map();
        return;
    }
    _map_dirty = true;
    const int old_n = static_cast<int>(_sm_lines.size());
    auto chunks = _recache_lines(lo, hi, new_count, false);
    // _sm_lines follows the lines too, so that the rebuild finds the chunks
    // of the lines this left alone where they belong and need not copy them.
    if (_wrap_cache_valid && hi <= old_n && old_n - (hi - lo) + new_count == n)
        splice(_sm_lines, lo, hi - lo, std::move(chunks));
}

// While a chapter is folded, an edit that keeps the number of lines and
// touches no chapter heading leaves every line's visibility as it was, so its
// rows can be patched like any other; everything else rebuilds the map.
bool Editor::_fold_safe_patch(int lo, int hi, int new_count) const {
    if (_folded_chapters.empty()) return true;
    const int table = static_cast<int>(_sm_lines.size());
    if (new_count != hi - lo || hi > table) return false;
    auto hidden = [&](int i) { return _sm_lines[i].empty(); };
    auto heading = [&](const Text& l) { return l.starts_with(CHAPTER_PREFIX); };
    for (int i = lo; i < hi; ++i) {
        if (_folded_chapters.count(i)) return false;
        // A shown line right after a hidden one, or after a folded heading,
        // is the heading that ends that chapter's body.
        if (i > 0 && !hidden(i) && (hidden(i - 1) || _folded_chapters.count(i - 1))) return false;
        // A new heading inside a hidden body would cut it short.
        if (hidden(i) && heading(lines[i])) return false;
    }
    return true;
}

void Editor::_splice_sep_prefix(int flat_start, int remove_count, const std::vector<ScreenRow>& new_sm_slice) {
    const int size = static_cast<int>(_sep_prefix.size());
    if (size == 0) return;
    flat_start = std::clamp(flat_start, 0, size - 1);
    const int old_end = std::min(flat_start + std::max(0, remove_count), size - 1);
    const int base = _sep_prefix[flat_start];

    std::vector<int> local(new_sm_slice.size() + 1, 0);
    for (size_t i = 0; i < new_sm_slice.size(); ++i)
        local[i + 1] = local[i] + (_row_has_rule(new_sm_slice[i]) ? 1 : 0);
    const int sep_shift = local.back() - (_sep_prefix[old_end] - base);
    for (int& v : local) v += base;

    splice(_sep_prefix, flat_start, old_end - flat_start + 1, std::move(local));
    if (sep_shift != 0)
        for (size_t i = flat_start + new_sm_slice.size() + 1; i < _sep_prefix.size(); ++i) _sep_prefix[i] += sep_shift;
}

void Editor::_undo_update_map(const UndoSnapshot& snap, int lo, int old_len, int new_len) {
    if (old_len <= 20 && new_len <= 20 && snap.pbl_same)
        _update_map_lines(lo, lo + old_len, new_len);
    else
        _lines_changed_unpatched(lo, lo + old_len, new_len);
}
