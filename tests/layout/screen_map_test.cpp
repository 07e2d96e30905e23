/*
 * Tests the editor's screen map: the list of screen rows built from the document's lines, plus the
 * chunk table per line, the first-row index of each line and a running count of page-break rules
 * over the rows. Each test sets lines, page breaks or folded chapters through LayoutFixture, calls
 * _invalidate_map before rebuilding, and compares rows and tables with hand-traced values. The
 * patch tests edit `lines` directly, report the changed range to _update_map_lines or
 * _undo_update_map, and expect one of two outcomes. Either the map stays clean and equals a fresh
 * build, or the editor marks it dirty and leaves the rows untouched. Random edit runs also check
 * the kept word count against a recount.
 */
#include "../support/layout_fixture.h"
#include "core/whitespace.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Keeps only (line, start column) from each row so expectations can ignore lengths and fold flags.
std::vector<std::pair<int, int>> rows_of(const std::vector<ScreenRow>& sm) {
    std::vector<std::pair<int, int>> out;
    for (const auto& r : sm) out.emplace_back(r.line, r.start);
    return out;
}

using RowList = std::vector<std::pair<int, int>>;

}  // namespace

// Even an empty document gives one zero-length row, one empty chunk, and a separator prefix with
// one entry more than the row count.
TEST(ScreenMap, OneEmptyLine) {
    LayoutFixture f;
    f.set_lines({U""});
    const auto& sm = f.ed->_build_screen_map();
    EXPECT_EQ(sm, (std::vector<ScreenRow>{{0, 0, 0, false}}));
    EXPECT_EQ(f.ed->_sm_lines, (std::vector<std::vector<LineChunk>>{{{0, 0}}}));
    EXPECT_EQ(f.ed->_sm_line_starts, std::vector<int>{0});
    EXPECT_EQ(f.ed->_sep_prefix, (std::vector<int>{0, 0}));
    // The cache is keyed on width and line count only, so a page-break change needs
    // _invalidate_map before the rebuild shows it.
    f.ed->pagebreak_lines = {0};
    f.ed->_invalidate_map();
    f.ed->_build_screen_map();
    EXPECT_EQ(f.ed->_sep_prefix, (std::vector<int>{0, 1}));
}

TEST(ScreenMap, PageBreaksAndWrappedLines) {
    // A 12-column screen leaves 10 text cells, so "abc defgh ijklm" breaks after "abc defgh" and
    // drops the space at index 9.
    LayoutFixture f(24, 12);  // text width 10
    f.set_lines({U"one", U"abc defgh ijklm", U"two", U"three"});
    f.ed->pagebreak_lines = {2};
    f.ed->_invalidate_map();
    const auto& sm = f.ed->_build_screen_map();
    EXPECT_EQ(rows_of(sm), (RowList{{0, 0}, {1, 0}, {1, 10}, {2, 0}, {3, 0}}));
    EXPECT_EQ(f.ed->_sm_line_starts, (std::vector<int>{0, 1, 3, 4}));
    EXPECT_EQ(f.ed->_sep_prefix, (std::vector<int>{0, 0, 0, 0, 1, 1}));
    struct {
        int from, to, want;
    } counts[] = {{0, 4, 1}, {3, 4, 1}, {4, 5, 0}, {-5, 99, 1}, {4, 3, 0}, {3, 3, 0}};
    // Row ranges are half-open: [0,4) and [3,4) hold row 3's rule and [4,5) does not. Out-of-range
    // bounds such as -5..99 are clamped, and reversed or empty ranges count 0.
    for (auto c : counts) EXPECT_EQ(f.ed->_count_separators(sm, c.from, c.to), c.want) << c.from << ".." << c.to;
}

TEST(ScreenMap, FoldedChapterHidesItsBody) {
    LayoutFixture f(24, 40);  // text width 38
    f.set_lines({U"# One", U"body a", U"body b", U"# Two", U"body c"});
    f.ed->_folded_chapters = {0};
    f.ed->pagebreak_lines = {3, 1};  // a mark on a hidden line adds nothing
    f.ed->_invalidate_map();
    const auto& sm = f.ed->_build_screen_map();
    EXPECT_EQ(rows_of(sm), (RowList{{0, 0}, {3, 0}, {4, 0}}));
    EXPECT_TRUE(sm[0].folded);
    EXPECT_EQ(f.ed->_sm_line_starts, (std::vector<int>{0, 1, 1, 1, 2}));
    EXPECT_EQ(f.ed->_sep_prefix, (std::vector<int>{0, 0, 1, 1}));
    EXPECT_TRUE(f.ed->_sm_lines[1].empty());
    // Width 38 less the 28-cell label leaves 10 cells, so the 5-character heading is padded with 5
    // spaces.
    EXPECT_EQ(f.ed->_row_text(sm[0]), U"# One     " U" \u2500\u2500 Folded (ESC # to unfold)");

    // A page break on a folded heading draws no rule; an empty body still folds.
    f.ed->_folded_chapters = {0, 3, 4};
    f.ed->pagebreak_lines = {3};
    f.ed->_invalidate_map();
    EXPECT_EQ(rows_of(f.ed->_build_screen_map()), (RowList{{0, 0}, {3, 0}}));
    EXPECT_EQ(f.ed->_sep_prefix, (std::vector<int>{0, 0, 0}));
}

TEST(ScreenMap, FoldRowText) {
    const Text label = U" \u2500\u2500 Folded (ESC # to unfold)";
    ASSERT_EQ(label.size(), 28u);
    // The heading gets the width minus the 28-cell label: none here, so the row is the label
    // alone.
    EXPECT_EQ(Editor::_fold_row_text(U"# Chapter one", 28), label);
    // Below 28 cells no heading shows and the label itself is cut to the width.
    EXPECT_EQ(Editor::_fold_row_text(U"# Chapter one", 10), label.substr(0, 10));
    // At 32 the heading gets 4 cells, so it is cut to "# Ch" before its trailing spaces and tab
    // matter.
    EXPECT_EQ(Editor::_fold_row_text(U"# Chapter one  \t", 32), U"# Ch" + label);
    // At 33 the 3-character heading is padded with two spaces to fill its 5 cells.
    EXPECT_EQ(Editor::_fold_row_text(U"# A", 33), U"# A  " + label);
}

// Only the screen width and the number of lines decide whether the cached map is reused.
TEST(ScreenMap, CacheFollowsWidthAndLineCountOnly) {
    LayoutFixture f(24, 20);
    f.set_lines({U"alpha", U"beta"});
    f.ed->_build_screen_map();
    // An unreported edit that keeps the line count is not noticed...
    f.ed->lines[0] = U"a much longer first line that wraps";
    EXPECT_EQ(f.ed->_build_screen_map().size(), 2u);
    // ...nor is a change of height; a change of width is.
    f.screen.resizeterm(10, 20);
    EXPECT_EQ(f.ed->_build_screen_map().size(), 2u);
    f.screen.resizeterm(10, 21);
    // Widening from 20 to 21 columns forces a rebuild, and the long first line now wraps onto
    // extra rows.
    EXPECT_GT(f.ed->_build_screen_map().size(), 2u);
}

TEST(ScreenMapPatch, EnterSplitsAWrappedLine) {
    LayoutFixture f(24, 12);
    f.set_lines({U"zero", U"abc defgh ijklm", U"two"});
    f.ed->pagebreak_lines = {2};
    f.ed->_invalidate_map();
    f.ed->_build_screen_map();
    ASSERT_EQ(f.ed->_sep_prefix, (std::vector<int>{0, 0, 0, 0, 1}));
    // Enter after "abc defgh": the mark of the line behind moves with it.
    f.ed->lines = {U"zero", U"abc defgh", U" ijklm", U"two"};
    f.ed->fmt_lines.assign(4, {});
    f.ed->pagebreak_lines = {3};
    // Reports old lines [1,2) replaced by 2 new lines, in the same form as the Edit triples below.
    f.ed->_update_map_lines(1, 2, 2);
    EXPECT_EQ(rows_of(f.ed->_screen_map), (RowList{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
    EXPECT_EQ(f.ed->_sm_line_starts, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(f.ed->_sep_prefix, (std::vector<int>{0, 0, 0, 0, 1}));
    EXPECT_EQ(f.ed->_map_cache_nlines, 4);
    EXPECT_FALSE(f.ed->_map_dirty);
}

TEST(ScreenMapPatch, SpliceSepPrefix) {
    LayoutFixture f;
    f.set_lines({U"a", U"b", U"c", U"d", U"e"});
    f.ed->pagebreak_lines = {1};
    f.ed->_sep_prefix = {0, 1, 1, 1, 2};
    f.ed->_splice_sep_prefix(1, 2, {{1, 0, 1, false}, {2, 0, 1, false}, {3, 0, 1, false}});
    EXPECT_EQ(f.ed->_sep_prefix, (std::vector<int>{0, 1, 2, 2, 2, 3}));
}

// Each spoil leaves the cached map out of step with the editor: a different cached width, an empty
// chunk table, a line-starts table one entry short, or a fold set after the build. The patch must
// then only set _map_dirty and keep the old rows.
TEST(ScreenMapPatch, DeclinesWhenItCannotTrustTheMap) {
    struct Case {
        const char* name;
        void (*spoil)(LayoutFixture&);
    } cases[] = {
        {"other width", [](LayoutFixture& f) { f.ed->_map_cache_cols = 50; }},
        {"empty map", [](LayoutFixture& f) { f.ed->_sm_lines.clear(); }},
        {"tables disagree", [](LayoutFixture& f) { f.ed->_sm_line_starts.pop_back(); }},
        {"folded chapter", [](LayoutFixture& f) { f.ed->_folded_chapters = {0}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutFixture f;
        f.set_lines({U"a", U"b"});
        f.ed->_build_screen_map();
        c.spoil(f);
        auto before = f.ed->_screen_map;
        f.ed->lines[0] = U"ax";
        f.ed->_update_map_lines(0, 1, 1);
        EXPECT_TRUE(f.ed->_map_dirty);
        EXPECT_EQ(f.ed->_screen_map, before);
    }
}

// Undo patches only when page breaks are unchanged (pbl_same) and neither span exceeds 20 lines. A
// 21-line span on either side, or changed breaks, leaves the map dirty. Either way, the following
// build has one row per line.
TEST(ScreenMapPatch, UndoPatchesOnlySmallStepsWithSamePageBreaks) {
    struct Case {
        int old_len, new_len;
        bool same_pagebreaks, patched;
    } cases[] = {
        {1, 1, true, true},
        {20, 20, true, true},
        {21, 1, true, false},
        {1, 21, true, false},
        {1, 1, false, false},
    };
    for (const auto& c : cases) {
        LayoutFixture f;
        std::vector<Text> doc(30, U"x");
        f.set_lines(doc);
        f.ed->_build_screen_map();
        UndoSnapshot snap;
        snap.pbl_same = c.same_pagebreaks;
        // Replace old_len lines at 2 with new_len lines.
        f.ed->lines.erase(f.ed->lines.begin() + 2, f.ed->lines.begin() + 2 + c.old_len);
        f.ed->lines.insert(f.ed->lines.begin() + 2, c.new_len, U"y");
        f.ed->fmt_lines.assign(f.ed->lines.size(), {});
        f.ed->_undo_update_map(snap, 2, c.old_len, c.new_len);
        EXPECT_EQ(f.ed->_map_dirty, !c.patched) << c.old_len << " " << c.new_len;
        EXPECT_EQ(f.ed->_build_screen_map().size(), f.ed->lines.size());
    }
}

namespace {

// A random edit applied to the document the way the edits report it.
struct Edit {
    // [lo, hi) is the old line range that changed, and count is how many lines now stand in its
    // place. This is the triple _update_map_lines takes.
    int lo, hi, count;
};

// Applies one random edit to e in place, keeping lines, fmt_lines and page-break marks in step,
// and returns the range it touched. pick needs n > 0, so the document is never left empty.
Edit random_edit(Editor& e, std::mt19937& rng) {
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // Wide, combining and zero-width characters among the letters.
    const Text others = U"中文한\U0001F600\u0301\u200b\u093fé";
    auto random_char = [&] {
        if (pick(4) == 0) return U' ';
        if (pick(4) == 0) return others[pick(static_cast<int>(others.size()))];
        return static_cast<char32_t>(U'a' + pick(26));
    };
    auto random_text = [&] {
        Text t;
        // About a third of the texts may run to 199 characters and wrap over several rows; the
        // rest stay under 20.
        int len = pick(3) == 0 ? pick(200) : pick(20);
        if (pick(5) == 0) t = U"- ";
        for (int i = 0; i < len; ++i) t += random_char();
        return t;
    };
    // Marks before `from` stay and later ones move by `by`. Collecting into a new set merges marks
    // that land on the same line.
    auto shift_marks = [&](int from, int by) {
        std::set<int> moved;
        for (int p : e.pagebreak_lines) {
            moved.insert(p < from ? p : p + by);
        }
        e.pagebreak_lines = moved;
    };
    int n = static_cast<int>(e.lines.size());
    int y = pick(n);
    switch (pick(6)) {
        case 0: {  // type a character
            Text& l = e.lines[y];
            // size()+1 choices allow typing at the very end of the line.
            l.insert(l.begin() + pick(static_cast<int>(l.size()) + 1), random_char());
            return {y, y + 1, 1};
        }
        case 1: {  // split
            Text& l = e.lines[y];
            int at = pick(static_cast<int>(l.size()) + 1);
            Text tail = l.substr(at);
            l.resize(at);
            e.lines.insert(e.lines.begin() + y + 1, tail);
            e.fmt_lines.insert(e.fmt_lines.begin() + y + 1, SpanList());
            // The head keeps line y's mark; marks from the new tail line onward move down one.
            shift_marks(y + 1, 1);
            return {y, y + 1, 2};
        }
        case 2: {  // join with the next line
            // On the last line there is nothing to join, but line y is still reported as changed.
            if (y + 1 >= n) return {y, y + 1, 1};
            e.lines[y] += e.lines[y + 1];
            e.lines.erase(e.lines.begin() + y + 1);
            e.fmt_lines.erase(e.fmt_lines.begin() + y + 1);
            // The absorbed line's mark is dropped before the later marks move up, so it cannot
            // merge into line y's mark.
            e.pagebreak_lines.erase(y + 1);
            shift_marks(y + 2, -1);
            return {y, y + 2, 1};
        }
        case 3: {  // delete a line
            // Deleting the only line clears it instead, keeping one line in the document.
            if (n == 1) {
                e.lines[0].clear();
                return {0, 1, 1};
            }
            e.lines.erase(e.lines.begin() + y);
            e.fmt_lines.erase(e.fmt_lines.begin() + y);
            e.pagebreak_lines.erase(y);
            shift_marks(y + 1, -1);
            return {y, y + 1, 0};
        }
        case 4: {  // append a line
            e.lines.push_back(random_text());
            e.fmt_lines.emplace_back();
            // An empty old range at the end [n, n) with one new line.
            return {n, n, 1};
        }
        default: {  // replace a line with new text
            e.lines[y] = random_text();
            return {y, y + 1, 1};
        }
    }
}

}  // namespace

// After any sequence of reported edits the patched map is the map a full
// build makes, and the kept word count is a recount.
TEST(ScreenMapPatch, PatchedMapEqualsFullBuildAfterRandomEdits) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 rng(seed);
        // Each seed wraps at its own width, from 11 to 30 columns.
        LayoutFixture f(24, 10 + seed % 30);
        std::vector<Text> doc;
        for (int i = 0; i < 15; ++i) doc.push_back(Text(static_cast<size_t>(rng() % 50), U'w') + U" end");
        f.set_lines(doc);
        f.ed->pagebreak_lines = {2, 5, 9};
        f.ed->_invalidate_map();
        f.ed->_build_screen_map();
        // Counting once before the edits gives the editor a count to keep while patching, which is
        // then checked against a recount.
        f.ed->_word_count();
        for (int step = 0; step < 150; ++step) {
            Edit ed = random_edit(*f.ed, rng);
            f.ed->_update_map_lines(ed.lo, ed.hi, ed.count);
            // Without folds every reported edit must be patched, never left dirty.
            ASSERT_FALSE(f.ed->_map_dirty) << "seed " << seed << " step " << step;

            // A second editor on a screen of the same width builds from scratch, to serve as the
            // reference.
            FakeScreen fresh_screen(24, f.screen.cols());
            auto fresh = LayoutFixture::another_editor(fresh_screen);
            fresh->lines = f.ed->lines;
            fresh->fmt_lines = f.ed->fmt_lines;
            fresh->pagebreak_lines = f.ed->pagebreak_lines;
            fresh->_build_screen_map();
            ASSERT_EQ(f.ed->_screen_map, fresh->_screen_map) << "seed " << seed << " step " << step;
            ASSERT_EQ(f.ed->_sm_lines, fresh->_sm_lines);
            ASSERT_EQ(f.ed->_sm_line_starts, fresh->_sm_line_starts);
            ASSERT_EQ(f.ed->_sep_prefix, fresh->_sep_prefix);
            ASSERT_EQ(f.ed->_map_cache_nlines, static_cast<int>(f.ed->lines.size()));

            long long recount = 0;
            for (const Text& l : f.ed->lines) recount += count_words(l);
            ASSERT_EQ(f.ed->_word_count(), recount);
        }
    }
}

// While a chapter is folded, edits that leave every line's visibility alone
// are patched and the others rebuild from kept chunks; either way the result
// is exactly the map built from scratch.
TEST(ScreenMapPatch, RebuildsWithAFoldMatchFreshBuilds) {
    std::mt19937 rng(7);
    LayoutFixture f(24, 30);
    std::vector<Text> doc;
    for (int i = 0; i < 30; ++i) doc.push_back(i % 10 == 0 ? U"# Chapter" : Text(rng() % 80, U'z') + U" tail");
    f.set_lines(doc);
    f.ed->_folded_chapters = {10};
    f.ed->_invalidate_map();
    f.ed->_build_screen_map();
    ASSERT_TRUE(f.ed->_wrap_cache_valid);
    int patched = 0;
    for (int step = 0; step < 100; ++step) {
        Edit ed = random_edit(*f.ed, rng);
        // Now and then a heading appears or goes.
        if (ed.count > 0 && step % 7 == 3) f.ed->lines[ed.lo] = U"# New";
        if (ed.count > 0 && step % 11 == 5) f.ed->lines[ed.lo] = U"plain";
        f.ed->_update_map_lines(ed.lo, ed.hi, ed.count);
        // The kept wrap chunks stay valid even when the patch falls back to a dirty map.
        EXPECT_TRUE(f.ed->_wrap_cache_valid);
        patched += f.ed->_map_dirty ? 0 : 1;
        // A map left dirty is rebuilt here, so the comparison covers both patched and rebuilt
        // steps.
        f.ed->_build_screen_map();

        FakeScreen fresh_screen(24, 30);
        auto fresh = LayoutFixture::another_editor(fresh_screen);
        fresh->lines = f.ed->lines;
        fresh->pagebreak_lines = f.ed->pagebreak_lines;
        fresh->_folded_chapters = f.ed->_folded_chapters;
        fresh->_build_screen_map();
        ASSERT_EQ(f.ed->_screen_map, fresh->_screen_map) << "step " << step;
        ASSERT_EQ(f.ed->_sm_lines, fresh->_sm_lines);
        ASSERT_EQ(f.ed->_sep_prefix, fresh->_sep_prefix);
    }
    // More than 20 of the 100 steps must have been patched rather than rebuilt.
    EXPECT_GT(patched, 20);
    // Unfolding goes through a full invalidation and drops the kept chunks.
    f.ed->_folded_chapters.clear();
    f.ed->_invalidate_map();
    f.ed->_build_screen_map();
    EXPECT_FALSE(f.ed->_wrap_cache_valid);
    EXPECT_TRUE(f.ed->_wrap_cache.empty());
}

// Edits that change only text, inside or after the folded chapter, are patched. Edits that create
// or remove a heading, or touch the folded heading itself, leave the map dirty. Every case must
// end equal to a fresh build.
TEST(ScreenMapPatch, EditsUnderAFoldedChapter) {
    struct Case {
        const char* name;
        int line;
        Text text;
        bool patched;
    } cases[] = {
        {"typing in a hidden line", 2, U"body b changed", true},
        {"typing after the chapter", 5, U"after changed", true},
        {"a hidden line becomes a heading", 2, U"# Split", false},
        {"the next heading becomes text", 4, U"no longer a heading", false},
        {"the folded heading itself", 0, U"# One!", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutFixture f(24, 40);
        f.set_lines({U"# One", U"body a", U"body b", U"body c", U"# Two", U"after"});
        f.ed->_folded_chapters = {0};
        f.ed->_invalidate_map();
        f.ed->_build_screen_map();
        f.ed->lines[c.line] = c.text;
        f.ed->_update_map_lines(c.line, c.line + 1, 1);
        EXPECT_EQ(f.ed->_map_dirty, !c.patched);
        f.ed->_build_screen_map();

        LayoutFixture fresh(24, 40);
        fresh.ed->lines = f.ed->lines;
        fresh.ed->_folded_chapters = {0};
        fresh.ed->_build_screen_map();
        EXPECT_EQ(f.ed->_screen_map, fresh.ed->_screen_map);
        EXPECT_EQ(f.ed->_sm_lines, fresh.ed->_sm_lines);
        EXPECT_EQ(f.ed->_sm_line_starts, fresh.ed->_sm_line_starts);
    }
}
