// Folded-chapter marks follow their heading lines through edits.
#include "fixture.h"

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

}  // namespace
