#include "fixture.h"

#include <random>

namespace {

using S = SpanList;
using V = std::vector<std::string>;
using Undo = EditTest;

TEST_F(Undo, MessagesCountWhatIsLeft) {
    ed.do_undo();
    EXPECT_EQ(msg(), "Nothing to undo.");
    ed.do_redo();
    EXPECT_EQ(msg(), "Nothing to redo.");
    EXPECT_FALSE(ed.modified);
    type("abc");
    for (const char* want : {"Undo. (2 left)", "Undo. (1 left)", "Undo. (0 left)"}) {
        ed.do_undo();
        EXPECT_EQ(msg(), want);
    }
    for (const char* want : {"Redo. (2 left)", "Redo. (1 left)"}) {
        ed.do_redo();
        EXPECT_EQ(msg(), want);
    }
    EXPECT_EQ(text(), V{"ab"});
    type("x");  // a new edit ends the redo chain
    ed.do_redo();
    EXPECT_EQ(msg(), "Nothing to redo.");
}

TEST_F(Undo, UndoMarksTheDocumentModified) {
    type("a");
    ed.modified = false;  // as after a save
    ed.do_undo();
    EXPECT_TRUE(ed.modified);
}

TEST_F(Undo, KeepsTheLastTwoHundredEdits) {
    for (int i = 0; i < 201; ++i) ed.insert_char(U'a');
    EXPECT_EQ(ed._undo_stack.size(), 200u);
    for (int i = 0; i < 200; ++i) ed.do_undo();
    EXPECT_EQ(text(), V{"a"});  // the first edit can no longer be undone
    ed.do_undo();
    EXPECT_EQ(msg(), "Nothing to undo.");
    for (int i = 0; i < 200; ++i) ed.do_redo();
    EXPECT_EQ(text(), V{std::string(201, 'a')});
}

TEST_F(Undo, FinalizeWithoutARecordDoesNothing) {
    ed._finalize_undo(1);
    EXPECT_TRUE(ed._undo_stack.empty());
}

TEST_F(Undo, UndoRestoresTheTypingFormatFromTheText) {
    load(Doc{{"abc"}, {{{0, 3, 2}}}, {}});
    ed._cur_fmt = FMT_BOLD;
    ed.insert_char(U'X');
    EXPECT_EQ(ed._fmt_at(0, 0), FMT_BOLD);
    ed.do_undo();
    EXPECT_EQ(ed.cx, 0);
    EXPECT_EQ(ed._cur_fmt, FMT_ITALIC);
}

// Paste over a selection is two undo steps, the removal and the paste. In a
// long document each record holds the lines it changed, never the document,
// and the paste ends the redo chain like any edit.
TEST_F(Undo, PasteOverASelectionIsTwoStepsOfChangedLinesOnly) {
    ScopedEnvVar path("PATH", home.path());  // no clipboard programs: the internal clipboard
    Editor::_internal_clipboard = {U"one", U"two"};
    Editor::_internal_clipboard_fmt = {{}, {}};
    Editor::_internal_clipboard_pbl = {};
    V doc;
    for (int i = 0; i < 1000; ++i) doc.push_back("line " + std::to_string(i));
    load(doc);
    at(300, 1);
    ed.insert_char(U'!');
    ed.do_undo();
    ASSERT_EQ(ed._redo_stack.size(), 1u);

    ed._sel_anchor = Pos{500, 2};
    at(502, 3);
    ed.do_paste();
    const V pasted = text();
    EXPECT_EQ(pasted[500], "lione");
    EXPECT_EQ(pasted[501], "twoe 502");
    EXPECT_TRUE(ed._redo_stack.empty());
    ASSERT_EQ(ed._undo_stack.size(), 2u);
    for (const UndoSnapshot& r : ed._undo_stack) EXPECT_LE(r.old_lines.size(), 3u);

    ed.do_undo();
    EXPECT_EQ(ed.lines.size(), 998u);
    EXPECT_EQ(text()[500], "lie 502");
    EXPECT_EQ(std::pair(ed.cy, ed.cx), std::pair(500, 2));
    ed.do_undo();
    EXPECT_EQ(text(), doc);
    EXPECT_EQ(std::pair(ed.cy, ed.cx), std::pair(502, 3));
    EXPECT_EQ(msg(), "Undo. (0 left)");
    ed.do_redo();
    ed.do_redo();
    EXPECT_EQ(text(), pasted);
    EXPECT_EQ(std::pair(ed.cy, ed.cx), std::pair(501, 3));
}

TEST_F(Undo, BulkRecordsKeepOnlyWhatChanged) {
    V doc;
    for (int i = 0; i < 1000; ++i) doc.push_back("line " + std::to_string(i));
    load(Doc{doc, {}, {10, 500}});
    at(400, 2);
    ed.delete_line();
    const UndoSnapshot& del = ed._undo_stack.back();
    EXPECT_EQ(del.lo, 400);
    EXPECT_EQ(del.old_lines.size(), 1u);
    EXPECT_EQ(del.new_count, 0);
    EXPECT_FALSE(del.pbl_same);  // the mark before line 500 moved

    at(700, 0);
    ed.insert_pagebreak();
    const UndoSnapshot& pb = ed._undo_stack.back();
    EXPECT_EQ(pb.lo, 700);
    EXPECT_EQ(pb.old_lines.size(), 1u);
    EXPECT_EQ(pb.new_count, 1);
    // The new side is the document's own: the record does not hold it twice.
    EXPECT_TRUE(pb.new_lines.empty());

    ed.do_undo();
    // Undone, the record holds the new side instead, with its mark.
    const UndoSnapshot& redo = ed._redo_stack.back();
    EXPECT_EQ(redo.new_lines.size(), 1u);
    EXPECT_EQ(redo.new_marks, std::vector<int>{700});
    EXPECT_TRUE(redo.old_lines.empty());
    ed.do_undo();
    EXPECT_EQ(text(), doc);
    EXPECT_EQ(ed.pagebreak_lines, (std::set<int>{10, 500}));
}

// Keystrokes in a very long line record the characters they change, not the
// line: undo memory must not grow with the line.
TEST_F(Undo, KeystrokesInALongLineRecordOnlyWhatChanged) {
    const std::string long_line(200000, 'x');
    load(Doc{{"before", long_line + "yz", "after"}, {{}, {{10, 150000, 1}}, {}}, {1}});
    auto record_chars = [&] {
        const UndoSnapshot& r = ed._undo_stack.back();
        size_t n = 0;
        for (const Text& t : r.old_lines) n += t.size();
        for (const Text& t : r.new_lines) n += t.size();
        return n;
    };
    const auto original = ed.lines;
    at(1, 100000);
    ed.insert_char(U'a');
    EXPECT_LE(record_chars(), 1u);
    ed.backspace();
    ed.delete_char();
    ed.insert_newline();
    EXPECT_LE(record_chars(), 2u);
    ed.backspace();  // joins the halves again
    at(1, 0);
    ed.backspace();  // joins with the line before
    ed.cx = static_cast<int>(ed.lines[0].size());
    ed.delete_char();  // and with the line after
    EXPECT_LE(record_chars(), 8u);
    EXPECT_EQ(ed.lines[0].size(), 6 + long_line.size() - 1 + 2 + 5);  // Delete took one x
    for (int i = 0; i < 7; ++i) {
        ed.do_undo();
        EXPECT_EQ(msg(), "Undo. (" + std::to_string(6 - i) + " left)");
    }
    EXPECT_EQ(ed.lines, original);
    EXPECT_EQ(ed.fmt_lines[1], (SpanList{{10, 150000, 1}}));
    EXPECT_EQ(ed.pagebreak_lines, std::set<int>{1});
    for (int i = 0; i < 7; ++i) ed.do_redo();
    EXPECT_EQ(ed.lines.size(), 1u);
    EXPECT_EQ(ed.lines[0], T("before") + Text(long_line.size() - 1, U'x') + T("yzafter"));
}

TEST_F(Undo, SamePageBreaksTellsWhetherTheSetMoved) {
    load(Doc{{"a", "b", "c"}, {}, {2}});
    at(0, 1);
    ed.insert_char(U'x');
    EXPECT_TRUE(ed._undo_stack.back().pbl_same);
    ed.insert_newline();  // the mark before "c" moves
    EXPECT_FALSE(ed._undo_stack.back().pbl_same);
    at(3, 1);
    ed.insert_newline();  // nothing behind it
    EXPECT_TRUE(ed._undo_stack.back().pbl_same);
}

// Random edits, then undo them one by one (each step must give back the
// document as it stood before that edit), then redo them all.
TEST_F(Undo, RandomEditsUndoAndRedoExactly) {
    struct State {
        std::vector<Text> lines;
        std::vector<SpanList> fmt;
        std::set<int> pbl;
        bool operator==(const State&) const = default;
    };
    auto state = [&] { return State{ed.lines, ed.fmt_lines, ed.pagebreak_lines}; };
    const Text alphabet = U"ab #-\u00e9";
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        load(Doc{{"# One", "alpha beta", "- item", "", "# Two", "gamma"},
                 {{}, {{0, 5, 1}}, {}, {}, {}, {{1, 3, 2}, {2, 5, 1}}},
                 {4}});
        ed._undo_stack.clear();
        ed._redo_stack.clear();
        ed._folded_chapters = {4};
        std::vector<State> before;
        std::vector<std::pair<int, int>> cursor_before;
        for (int step = 0; step < 120; ++step) {
            int n = static_cast<int>(ed.lines.size());
            at(pick(n), 0);
            ed.cx = pick(static_cast<int>(ed.lines[ed.cy].size()) + 1);
            ed._sel_anchor.reset();
            if (pick(4) == 0) {
                int ay = pick(n + 1);  // sometimes past the end
                ed._sel_anchor = Pos{ay, pick(12)};
            }
            if (pick(6) == 0) {
                int h = pick(n);
                if (ed.lines[h].starts_with(U"# ")) ed._folded_chapters.insert(h);
            }
            State s = state();
            auto cur = std::pair(ed.cy, ed.cx);
            size_t depth = ed._undo_stack.size();
            bool guarded = ed._cursor_on_folded_chapter();
            switch (pick(9)) {
                case 0:
                case 1:
                    if (!guarded) {
                        ed._cur_fmt = pick(4);
                        ed.insert_char(alphabet[pick(static_cast<int>(alphabet.size()))]);
                    }
                    break;
                case 2: if (!guarded) ed.backspace(); break;
                case 3: if (!guarded) ed.delete_char(); break;
                case 4: if (!guarded) ed.insert_newline(); break;
                case 5: ed.delete_line(); break;
                case 6: ed.insert_pagebreak(); break;
                case 7: ed._delete_selection(); break;
                case 8: ed._apply_fmt_to_selection(pick(2) ? FMT_BOLD : FMT_ITALIC); break;
            }
            expect_invariants(ed);
            if (ed._undo_stack.size() > depth) {
                before.push_back(s);
                cursor_before.push_back(cur);
            } else {
                ASSERT_EQ(state(), s) << "an edit that recorded nothing changed the document";
            }
        }
        State edited = state();
        for (size_t i = before.size(); i-- > 0;) {
            ed.do_undo();
            ASSERT_EQ(state(), before[i]) << "seed " << seed << " undo of edit " << i;
            ASSERT_EQ(std::pair(ed.cy, ed.cx), cursor_before[i]);
            expect_invariants(ed);
        }
        ed.do_undo();
        EXPECT_EQ(msg(), "Nothing to undo.");
        for (size_t i = 0; i < before.size(); ++i) {
            ed.do_redo();
            expect_invariants(ed);
        }
        ASSERT_EQ(state(), edited) << "seed " << seed;
    }
}

}  // namespace
