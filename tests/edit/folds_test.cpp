// Folded-chapter marks follow their heading lines through edits.
#include "fixture.h"
#include "platform/sys.h"
#include "tables/constants.h"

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

}  // namespace
