// Folded-chapter marks follow their heading lines through edits, and the
// chunks and word counts kept while chapters are folded follow every edit.
#include "fixture.h"
#include "platform/sys.h"
#include "tables/constants.h"
#include "support/failing_alloc.h"

namespace {

using Folds = EditTest;
using Marks = std::set<int>;

TEST_F(Folds, MarksMoveWithTheirLines) {
    struct { const char* what; void (*edit)(Editor&); Marks after; } cases[] = {
        {"enter above", [](Editor& e) { e.cy = 1; e.cx = 2; e.insert_newline(); }, {4, 6}},
        {"backspace join above", [](Editor& e) { e.cy = 2; e.cx = 0; e.backspace(); }, {2, 4}},
        {"delete join above", [](Editor& e) { e.cy = 0; e.cx = 4; e.delete_char(); }, {2, 4}},
        {"line deletion above", [](Editor& e) { e.cy = 1; e.delete_line(); }, {2, 4}},
        {"page-break split above", [](Editor& e) { e.cy = 0; e.cx = 2; e.insert_pagebreak(); }, {4, 6}},
        {"page break at column 0", [](Editor& e) { e.cy = 1; e.cx = 0; e.insert_pagebreak(); }, {3, 5}},
        {"typing below", [](Editor& e) { e.cy = 6; e.cx = 0; e.insert_char(U'x'); }, {3, 5}},
    };
    for (const auto& c : cases) {
        load({"zero", "one", "two", "# A", "a body", "# B", "b body"});
        ed._folded_chapters = {3, 5};
        c.edit(ed);
        EXPECT_EQ(ed._folded_chapters, c.after) << c.what;
        expect_invariants(ed);
        ed.do_undo();
        EXPECT_EQ(ed._folded_chapters, (Marks{3, 5})) << c.what << " undone";
        ed.do_redo();
        EXPECT_EQ(ed._folded_chapters, c.after) << c.what << " redone";
    }
}

TEST_F(Folds, AMarkGoesWhenItsHeadingGoes) {
    // Splitting a folded heading before its "# " leaves no heading there.
    load({"x", "# Head", "body"});
    ed._folded_chapters = {1};
    at(1, 1);
    ed.insert_pagebreak();
    EXPECT_TRUE(ed._folded_chapters.empty());
    expect_invariants(ed);
}

TEST_F(Folds, UndoNeverLeavesAMarkOnANonHeading) {
    load({"intro"});
    at(0, 5);
    ed.insert_newline();
    type("# T");
    ed._folded_chapters = {1};  // folded after typing the heading
    ed.do_undo();                // "# " is still a heading
    EXPECT_EQ(ed._folded_chapters, Marks{1});
    ed.do_undo();  // "#" is not
    EXPECT_TRUE(ed._folded_chapters.empty());
    expect_invariants(ed);

    load({"a", "# H", "b"});
    at(0, 1);
    ed.insert_newline();
    ed._folded_chapters = {2};
    ed.do_undo();  // the heading moves back up with its line
    EXPECT_EQ(ed._folded_chapters, Marks{1});
}

// An edit that leaves a folded heading no heading opens its chapter, whatever
// the edit: the line is then typed in like any other.
TEST_F(Folds, AMarkGoesWhenItsLineStopsBeingAHeading) {
    sys_overrides().env["PATH"] = home.path();  // no clipboard programs: the internal clipboard
    sys_overrides().env["WAYLAND_DISPLAY"] = std::nullopt;
    sys_overrides().env["DISPLAY"] = std::nullopt;
    struct Case {
        const char* what;
        std::vector<std::string> doc;
        void (*edit)(Editor&, FakeScreen&);
        std::string line_after;  // line 1
        Marks folds_after;
    };
    const Case cases[] = {
        {"replace all of the heading", {"intro", "# A", "body", "# B"},
         [](Editor& e, FakeScreen& s) {
             s.push_keys("# A\rXA\r");
             e.do_replace();
         },
         "XA", {3}},
        {"replace all of the mark", {"intro", "# A", "body", "# B"},
         [](Editor& e, FakeScreen& s) {
             s.push_keys("# \r#\r");
             e.do_replace();
         },
         "#A", {}},
        {"replace all keeping a heading", {"intro", "# A", "body", "# B"},
         [](Editor& e, FakeScreen& s) {
             s.push_keys("A\rC\r");
             e.do_replace();
         },
         "# C", {1, 3}},
        {"paste before the mark", {"intro", "# A", "body", "# B"},
         [](Editor& e, FakeScreen&) {
             Editor::_internal_clipboard = {U"X"};
             Editor::_internal_clipboard_fmt = {{}};
             Editor::_internal_clipboard_pbl = {};
             e.cy = 1;
             e.cx = 0;
             e.do_paste();
         },
         "X# A", {3}},
        {"undo of the edit that made the heading", {"intro", "XA", "body", "# B"},
         [](Editor& e, FakeScreen& s) {
             s.push_keys("XA\r# A\r");
             e.do_replace();
             e._folded_chapters.insert(1);
             e.do_undo();
         },
         "XA", {3}},
        {"redo of the edit that unmade it", {"intro", "# A", "body", "# B"},
         [](Editor& e, FakeScreen& s) {
             e._folded_chapters.clear();
             s.push_keys("# A\rXA\r");
             e.do_replace();
             e.do_undo();
             e._folded_chapters = {1, 3};
             e.do_redo();
         },
         "XA", {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load(c.doc);
        ed._undo_stack.clear();
        ed._redo_stack.clear();
        ed.search_term.clear();
        for (int i = 0; i < static_cast<int>(ed.lines.size()); ++i) {
            if (ed.lines[i].starts_with(U"# ")) ed._folded_chapters.insert(i);
        }
        at(1, 0);
        c.edit(ed, screen);
        EXPECT_EQ(text()[1], c.line_after);
        EXPECT_EQ(ed._folded_chapters, c.folds_after);
        expect_invariants(ed);
        // Typing on the line goes in, or is refused while it is still folded.
        at(1, 0);
        ed._route_key('z');
        const bool folded = c.folds_after.count(1) > 0;
        EXPECT_EQ(text()[1], folded ? c.line_after : "z" + c.line_after);
        EXPECT_EQ(ed.message, folded ? MSG_CHAPTER_FOLDED : Text());
    }
}

// Every edit with chapters folded lays the rows out again, from chunks and
// word counts it patched for the lines it changed alone: after each step of
// this walk they are still there, and the map and count are what a fresh
// editor builds.
TEST_F(Folds, KeptChunksAndCountsFollowEveryEdit) {
    ScopedEnvVar path("PATH", home.path());  // no clipboard program: the internal clipboard serves
    sys_overrides().env["WAYLAND_DISPLAY"] = std::nullopt;
    sys_overrides().env["DISPLAY"] = std::nullopt;
    const std::string long_text = "words that run on past the right edge of the screen and wrap onto a row "
                                  "of their own, then onto another one, which the kept chunks must follow";
    load({"intro " + long_text, "# One", "one body " + long_text, "one body b", "# Two", "two body " + long_text,
          "two body b", "two body c", "# Three", "three body"});
    ed._folded_chapters = {1, 8};
    ed._build_screen_map();
    ed._word_count();

    struct Step {
        const char* what;
        void (*run)(Editor&, FakeScreen&);
    } steps[] = {
        {"enter in a shown line", [](Editor& e, FakeScreen&) { e.cy = 5; e.cx = 20; e.insert_newline(); }},
        {"typing in a shown line", [](Editor& e, FakeScreen&) { e.cy = 5; e.cx = 3; e.insert_char(U'x'); }},
        {"backspace joining lines", [](Editor& e, FakeScreen&) { e.cy = 6; e.cx = 0; e.backspace(); }},
        {"delete joining lines", [](Editor& e, FakeScreen&) {
             e.cy = 6; e.cx = static_cast<int>(e.lines[6].size()); e.delete_char(); }},
        {"enter at the end", [](Editor& e, FakeScreen&) {
             e.cy = static_cast<int>(e.lines.size()) - 1; e.cx = 0; e.insert_newline(); }},
        {"line deletion above the folds", [](Editor& e, FakeScreen&) { e.cy = 0; e.cx = 0; e.delete_line(); }},
        {"paste of lines with a heading", [](Editor& e, FakeScreen&) {
             Editor::_internal_clipboard = {U"pasted", U"# Pasted chapter", U"pasted body"};
             Editor::_internal_clipboard_fmt = {{}, {}, {}};
             Editor::_internal_clipboard_pbl = {1};
             e.cy = 4; e.cx = 4; e.do_paste(); }},
        {"page break in a shown line", [](Editor& e, FakeScreen&) { e.cy = 5; e.cx = 6; e.insert_pagebreak(); }},
        {"replace all, hidden lines too", [](Editor& e, FakeScreen& s) {
             s.push_keys("body\rbody, longer than it was, much longer\r"); e.do_replace(); }},
        {"undo", [](Editor& e, FakeScreen&) { e.do_undo(); }},
        {"undo again", [](Editor& e, FakeScreen&) { e.do_undo(); }},
        {"redo", [](Editor& e, FakeScreen&) { e.do_redo(); }},
        {"fold another chapter", [](Editor& e, FakeScreen&) { e.cy = 6; e.cx = 0; e.do_fold_chapter(); }},
        {"a shown line becomes a heading", [](Editor& e, FakeScreen&) {
             e.cy = static_cast<int>(e.lines.size()) - 1; e.cx = 0; e.insert_char(U'#'); e.insert_char(U' '); }},
        {"replace all ends a heading", [](Editor& e, FakeScreen& s) {
             e.search_term.clear();
             s.push_keys("# Two\rTwo\r");
             e.do_replace(); }},
        {"undo of the replace", [](Editor& e, FakeScreen&) { e.do_undo(); }},
        {"unfold one", [](Editor& e, FakeScreen&) { e.cy = *e._folded_chapters.begin(); e.do_fold_chapter(); }},
        {"narrower screen", [](Editor& e, FakeScreen& s) {
             s.set_os_size(24, 50); Editor::_sigwinch_pending = 1; e._apply_pending_resize(); }},
        {"enter at a narrower width", [](Editor& e, FakeScreen&) { e.cy = 0; e.cx = 5; e.insert_newline(); }},
        {"fold all", [](Editor& e, FakeScreen&) { e.do_fold_all_chapters(); }},
        {"undo with everything folded", [](Editor& e, FakeScreen&) { e.do_undo(); }},
        {"unfold all", [](Editor& e, FakeScreen&) { e.do_fold_all_chapters(); }},
        {"enter with nothing folded", [](Editor& e, FakeScreen&) { e.cy = 0; e.cx = 2; e.insert_newline(); }},
        {"fold again and undo", [](Editor& e, FakeScreen&) { e.cy = 2; e.do_fold_chapter(); e.do_undo(); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const bool folded = !ed._folded_chapters.empty();
        const int width = ed._text_width();
        step.run(ed, screen);
        expect_invariants(ed);
        // Nothing dropped the kept chunks or counts: only changed lines were
        // wrapped and counted (a new width wraps everything again, and the
        // first build without folds lets the chunks go).
        EXPECT_TRUE(ed._words_valid);
        if (folded && !ed._folded_chapters.empty() && width == ed._text_width()) {
            EXPECT_TRUE(ed._wrap_cache_valid);
        }
        expect_map_as_built_fresh(ed);
    }
    EXPECT_EQ(ed.cols(), 50);
}

// A build of the rows that runs out of memory leaves nothing half built for
// the next edit to patch: that edit works, and the next build is whole.
TEST_F(Folds, ABuildThatFailsLeavesNothingHalfBuilt) {
    const std::string long_text = "a line long enough to wrap onto a second row of the screen, and then onto "
                                  "a third one as well, for the chunks";
    long failures = failing_alloc::each_failure(
        [&] {
            load({"# One", long_text, "# Two", long_text, long_text, "# Three", long_text});
            ed._folded_chapters = {0, 5};
            ed._build_screen_map();
            ed._word_count();
            at(3, 10);
            ed.insert_newline();  // the rows wait for a full build
        },
        [&] { ed._build_screen_map(); },
        [&](long n, bool threw) {
            SCOPED_TRACE("allocation " + std::to_string(n));
            EXPECT_TRUE(threw);
            EXPECT_TRUE(ed._map_dirty);
            at(2, 4);
            ed.insert_char(U'x');
            at(4, 0);
            ed.backspace();
            expect_map_as_built_fresh(ed);
        });
    EXPECT_GT(failures, 0);
}

}  // namespace
