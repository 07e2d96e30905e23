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

// Bold or italic keeps no text in its record, nor the lines' span lists:
// only how the bit ran before, and the spans of lines it could not make again.
TEST_F(Undo, FormatChangesRecordNoText) {
    V doc;
    std::vector<S> fmt;
    for (int i = 0; i < 3000; ++i) {
        doc.push_back(i % 3 == 2 ? "" : "words of line " + std::to_string(i));
        fmt.push_back(i % 3 == 1 ? S{{0, 5, FMT_ITALIC}} : S{});
    }
    fmt[7] = {{0, 3, FMT_ITALIC}, {3, 6, FMT_ITALIC}};  // touching: not as bold off would make them
    load(Doc{doc, fmt, {4, 900}});
    const auto before = ed.fmt_lines;
    ed._sel_anchor = Pos{0, 0};
    at(2999, 0);
    auto expect_lean = [&](const UndoSnapshot& r, size_t flips, size_t kept_spans) {
        EXPECT_TRUE(r.old_lines.empty() && r.new_lines.empty());
        EXPECT_TRUE(r.old_fmt.empty() && r.new_fmt.empty());
        ASSERT_TRUE(r.toggle);
        EXPECT_EQ(r.toggle->flips.size(), flips);
        EXPECT_EQ(r.toggle->kept_spans.size(), kept_spans);
    };
    // No bold at all, then bold throughout: no flip. Line 7's spans are the
    // only ones that taking bold off again would not give as they were.
    ed._apply_fmt_to_selection(FMT_BOLD);
    expect_lean(ed._undo_stack.back(), 0, 1);
    EXPECT_EQ(ed._undo_stack.back().toggle->kept_spans.front(), (std::pair{7, fmt[7]}));
    for (int round = 0; round < 3; ++round) {
        ed._sel_anchor = Pos{0, 0};
        ed._apply_fmt_to_selection(FMT_BOLD);
        expect_lean(ed._undo_stack.back(), 0, 0);
    }
    // Italic at the start of every third line runs in and out: two flips each.
    ed._sel_anchor = Pos{0, 0};
    ed._apply_fmt_to_selection(FMT_ITALIC);
    EXPECT_EQ(msg(), "Italic on on selection");
    expect_lean(ed._undo_stack.back(), 2 * 1000, 0);
    // Undone, the record is the same: redo makes the spans again from it.
    const UndoSnapshot kept = ed._undo_stack.back();
    ed.do_undo();
    EXPECT_EQ(ed._redo_stack.back().toggle, kept.toggle);
    expect_lean(ed._redo_stack.back(), 2 * 1000, 0);
    for (int i = 0; i < 4; ++i) ed.do_undo();
    EXPECT_EQ(ed.fmt_lines, before);
    EXPECT_EQ(ed.lines.size(), 3000u);
}

// Each toggle, undone, gives back exactly what was there; redone, exactly
// what it made; and so again.
TEST_F(Undo, FormatChangesUndoAndRedoExactly) {
    const int B = FMT_BOLD, I = FMT_ITALIC;
    struct Case {
        const char* what;
        Doc doc;
        SelectionRange sel;
        FormatFlags bit;
    };
    const Case cases[] = {
        {"plain lines", {{"one", "two", "three"}, {}, {}}, {0, 0, 2, 5}, B},
        {"overlapping spans, part of a line", {{"abcdefgh"}, {{{0, 4, B}, {2, 7, I}}}, {}}, {0, 1, 0, 5}, I},
        {"touching spans of one format", {{"abcdef"}, {{{0, 3, B}, {3, 6, B}}}, {}}, {0, 0, 0, 6}, B},
        {"duplicate and unsorted spans", {{"abcdef"}, {{{4, 6, I}, {0, 2, B}, {0, 2, B}}}, {}}, {0, 1, 0, 5}, B},
        {"ends at column 0", {{"abc", "def"}, {{{0, 1, B}}, {{0, 3, B}}}, {}}, {0, 0, 1, 0}, B},
        {"bit across a line end", {{"abc", "def", "ghi"}, {{{1, 3, B}}, {{0, 2, B}}, {}}, {}}, {0, 0, 2, 3}, B},
        {"empty lines and page breaks", {{"# A", "", "x y", "", "# B"}, {{}, {}, {{0, 1, I}}, {}, {}}, {0, 4}},
         {0, 2, 4, 2}, I},
        {"all set: off", {{"ab", "cd"}, {{{0, 2, B | I}}, {{0, 2, B}}}, {}}, {0, 0, 1, 2}, B},
        {"one character", {{"abc"}, {{{0, 3, I}}}, {}}, {0, 1, 0, 2}, B},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load(c.doc);
        ed._undo_stack.clear();
        ed._redo_stack.clear();
        ed._folded_chapters = c.doc.lines[0].starts_with("# ") ? std::set<int>{0} : std::set<int>{};
        ed.modified = false;
        ed._sel_anchor = Pos{c.sel.start_line, c.sel.start_col};
        at(c.sel.end_line, c.sel.end_col);
        auto lines0 = ed.lines;
        auto fmt0 = ed.fmt_lines;
        auto pbl0 = ed.pagebreak_lines;
        auto folds0 = ed._folded_chapters;
        ed._apply_fmt_to_selection(c.bit);
        auto fmt1 = ed.fmt_lines;
        EXPECT_NE(fmt1, fmt0);
        for (int round = 0; round < 2; ++round) {
            ed.do_undo();
            EXPECT_EQ(ed.lines, lines0);
            EXPECT_EQ(ed.fmt_lines, fmt0);
            EXPECT_EQ(ed.pagebreak_lines, pbl0);
            EXPECT_EQ(ed._folded_chapters, folds0);
            EXPECT_EQ(std::pair(ed.cy, ed.cx), std::pair(c.sel.end_line, c.sel.end_col));
            EXPECT_FALSE(ed._sel_anchor);
            EXPECT_TRUE(ed.modified);
            expect_invariants(ed);
            ed.do_redo();
            EXPECT_EQ(ed.lines, lines0);
            EXPECT_EQ(ed.fmt_lines, fmt1);
            EXPECT_EQ(ed.pagebreak_lines, pbl0);
            EXPECT_EQ(ed._folded_chapters, folds0);
            expect_invariants(ed);
        }
    }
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

namespace {

// Keys as a terminal sends them; a command is ESC, a pause, then its letter.
const std::string ESC = "\x1b";
const std::string SHIFT_RIGHT = ESC + "[1;2C", SHIFT_LEFT = ESC + "[1;2D", SHIFT_DOWN = ESC + "[1;2B", SHIFT_UP = ESC + "[1;2A", HOME = ESC + "[H", END = ESC + "[F",
                  PAGE_DOWN = ESC + "[6~", DEL = ESC + "[3~", LEFT = ESC + "[D", RIGHT = ESC + "[C", UP = ESC + "[A",
                  DOWN = ESC + "[B", DOC_END = ESC + "\x05", DOC_BEGIN = ESC + "\x02", REDO = ESC + "\x1a",
                  REPLACE = ESC + "\x06", FOLD = "fold";

struct DocState {
    std::vector<Text> lines;
    std::vector<SpanList> fmt;
    std::set<int> pbl;
    bool operator==(const DocState&) const = default;
};

std::ostream& operator<<(std::ostream& os, const DocState& s) {
    for (size_t i = 0; i < s.lines.size(); ++i) {
        os << "\n" << (s.pbl.count(static_cast<int>(i)) ? "|" : " ") << utf8_encode(s.lines[i]);
        for (const auto& sp : s.fmt[i]) os << " [" << sp.start << "," << sp.end << ")" << sp.flags;
    }
    return os;
}

// Keys through the main loop, with a clock that moves only when the code
// sleeps, so the pause after the command key costs no time.
class UndoKeys : public EditTest {
protected:
    UndoKeys() {
        sys_overrides().clock = [] { return now; };
        sys_overrides().sleep = [](double s) { now += s; };
    }
    ~UndoKeys() override {
        sys_overrides().clock = nullptr;
        sys_overrides().sleep = nullptr;
    }
    DocState state() const { return {ed.lines, ed.fmt_lines, ed.pagebreak_lines}; }
    void key(const std::string& k) {
        if (k == FOLD) {
            screen.push_key(27);
            for (int i = 0; i < 40; ++i) screen.push_key(-1);
            screen.push_key('#');
        } else {
            screen.push_keys(k);
        }
        try {
            for (;;) ed._pass();
        } catch (const FakeScreenOutOfKeys&) {
        }
    }
    // Four chapters of six lines, "sat on" bold in each line.
    void chapters(std::set<int> breaks = {}) {
        Doc d;
        d.lines.clear();
        for (int c = 0; c < 4; ++c) {
            d.lines.push_back("# Chapter " + std::to_string(c));
            d.fmt.emplace_back();
            for (int k = 0; k < 6; ++k) {
                d.lines.push_back("Line " + std::to_string(c) + "." + std::to_string(k) +
                                  " the cat sat on the mat and the dog.");
                d.fmt.push_back({{17, 23, FMT_BOLD}});
            }
        }
        d.pbl = std::move(breaks);
        load(d);
        ed._undo_stack.clear();
        ed._redo_stack.clear();
    }
    static inline double now = 1000.0;
};

// Ctrl+Z undoes the Backspace; the Q typed after it is refused (the cursor
// is on a folded heading), so the Backspace stays on the redo stack. Undoing
// everything and redoing as often gives back the document as it was before
// the undos; one redo more is that Backspace again.
TEST_F(UndoKeys, UndoEverythingThenRedoAsOften) {
    chapters();
    const DocState start = state();
    for (const std::string& k : {std::string("\x01\r\x09the"), FOLD, std::string("\x01\x09"), SHIFT_RIGHT,
                                 SHIFT_RIGHT, PAGE_DOWN, FOLD, SHIFT_RIGHT, std::string("\x18"), DEL, LEFT, FOLD, UP,
                                 SHIFT_RIGHT, std::string("\x7f\x1a"), DOC_END, std::string("Q")}) {
        key(k);
    }
    ASSERT_EQ(msg(), utf8_encode(MSG_CHAPTER_FOLDED));
    const DocState edited = state();
    const size_t undos = ed._undo_stack.size();
    ASSERT_EQ(ed._redo_stack.size(), 1u);
    for (int i = 0; i < 150; ++i) ed.do_undo();
    EXPECT_EQ(state(), start);
    for (size_t i = 0; i < undos; ++i) ed.do_redo();
    EXPECT_EQ(state(), edited);
    ed.do_redo();
    EXPECT_EQ(utf8_encode(ed.lines[20]), "Lin 2.5 the cat sat on the mat and the dog.");
    EXPECT_EQ(msg(), "Redo. (0 left)");
}

// A key sequence as it reads in a failure report.
std::string printable(const std::string& k) {
    std::string out;
    for (unsigned char c : k) {
        if (c == 27) {
            out += "ESC";
        } else if (c == 127) {
            out += "^?";
        } else if (c < 32) {
            out += "^" + std::string(1, static_cast<char>(c + 64));
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Short random key sequences over chapters with bold and page breaks. The
// history is followed as the stacks move: every undo and redo, those the
// keys give and the full runs at the end, must give back exactly the
// document that stood at that point of the history.
TEST_F(UndoKeys, RandomKeySequencesUndoAndRedoExactly) {
    const std::vector<std::string> keys = {
        "a", "the ", "#", " ", "\r", "\r", "\x7f", "\x7f", DEL, DEL, LEFT, RIGHT, UP, DOWN, PAGE_DOWN, DOC_END,
        DOC_BEGIN, HOME, END, SHIFT_RIGHT, SHIFT_LEFT, SHIFT_UP, SHIFT_DOWN, SHIFT_DOWN, "\x0c", "\x01", "\x02", "\x09", "\x10", "\x18",
        "\x03", "\x16", "\x19", "\x1a", REDO, FOLD, FOLD, REPLACE + "the\rA\r", REPLACE + "at\rxyz\r",
        REPLACE + "ne\r\r",
    };
    for (unsigned seed = 1; seed <= 60; ++seed) {
        std::mt19937 rng(seed);
        chapters({7, 15});
        ed._folded_chapters.clear();
        ed._sel_anchor.reset();
        // What the document was at each depth of the undo stack; unknown
        // between the two records of a paste over a selection.
        std::vector<std::optional<DocState>> at_depth{state()};
        std::string typed;
        for (int step = 0; step < 40; ++step) {
            const std::string& k = keys[rng() % keys.size()];
            typed += (k == FOLD ? "ESC #" : printable(k)) + " ";
            const size_t u = ed._undo_stack.size(), r = ed._redo_stack.size();
            const DocState before = state();
            key(k);
            const size_t u2 = ed._undo_stack.size(), r2 = ed._redo_stack.size();
            SCOPED_TRACE("seed " + std::to_string(seed) + ", keys " + typed);
            expect_invariants(ed);
            if (u2 == u && r2 == r) {
                ASSERT_EQ(state(), before) << "a key that recorded nothing changed the document";
            } else if (r2 == 0 && u2 > u) {
                at_depth.resize(u + 1);
                at_depth.resize(u2);
                at_depth.push_back(state());
            } else if (u2 + 1 == u && r2 == r + 1) {
                if (at_depth[u2]) {
                    ASSERT_EQ(state(), *at_depth[u2]) << "undo";
                }
                at_depth[u2] = state();
            } else if (u2 == u + 1 && r2 + 1 == r) {
                if (at_depth[u2]) {
                    ASSERT_EQ(state(), *at_depth[u2]) << "redo";
                }
                at_depth[u2] = state();
            } else {
                FAIL() << "the stacks went from " << u << "/" << r << " to " << u2 << "/" << r2;
            }
        }
        SCOPED_TRACE("seed " + std::to_string(seed) + ", keys " + typed);
        const size_t depth = ed._undo_stack.size() + ed._redo_stack.size();
        for (size_t u = ed._undo_stack.size(); u-- > 0;) {
            ed.do_undo();
            if (at_depth[u]) {
                ASSERT_EQ(state(), *at_depth[u]) << "undo to depth " << u;
            }
            expect_invariants(ed);
        }
        for (size_t u = 1; u <= depth; ++u) {
            ed.do_redo();
            if (at_depth[u]) {
                ASSERT_EQ(state(), *at_depth[u]) << "redo to depth " << u;
            }
            expect_invariants(ed);
        }
    }
}

}  // namespace
