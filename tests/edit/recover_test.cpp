// A command that runs out of memory fails alone: the document, the cursor,
// the selection, the history and the modified flag stay as they were before
// it, and the editor goes on.
#include "fixture.h"
#include "formats/odt.h"
#include "platform/sys.h"
#include "support/failing_alloc.h"
#include "support/limited_child.h"
#include "support/writers.h"
#include "tables/constants.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>

namespace {

using V = std::vector<std::string>;
using Recover = EditTest;
constexpr int B = FMT_BOLD, I = FMT_ITALIC;

// What a record holds, for comparing histories.
struct Record {
    int lo, old_count, new_count;
    size_t head, tail;
    std::vector<Text> old_lines, new_lines;
    std::vector<SpanList> old_fmt, new_fmt;
    std::vector<int> old_marks, new_marks;
    int old_cx, old_cy, new_cx, new_cy;
    std::vector<int> rows;
    std::optional<FormatToggle> toggle;
    bool operator==(const Record&) const = default;
};

std::vector<Record> records(const std::deque<UndoSnapshot>& stack) {
    std::vector<Record> out;
    for (const UndoSnapshot& r : stack) {
        out.push_back({r.lo, r.old_count, r.new_count, r.head, r.tail, r.old_lines, r.new_lines, r.old_fmt,
                       r.new_fmt, r.old_marks, r.new_marks, r.old_cx, r.old_cy, r.new_cx, r.new_cy, r.rows, r.toggle});
    }
    return out;
}

// Everything a command may change and a failed one must leave alone.
struct State {
    std::vector<Text> lines;
    std::vector<SpanList> fmt;
    std::set<int> pbl;
    std::set<int> folds;
    int cy, cx;
    std::optional<Pos> anchor;
    bool modified;
    std::vector<Record> undo, redo;
    std::vector<Text> clipboard;
    std::vector<SpanList> clipboard_fmt;
    std::set<int> clipboard_pbl;
    bool operator==(const State&) const = default;
};

void PrintTo(const State& s, std::ostream* os) {
    for (const Text& l : s.lines) *os << "|" << utf8_encode(l);
    *os << "| spans " << s.fmt.size() << " breaks " << s.pbl.size() << " folds " << s.folds.size() << " at " << s.cy
        << "," << s.cx << (s.anchor ? " anchor" : "") << (s.modified ? " modified" : "") << " undo " << s.undo.size()
        << " redo " << s.redo.size();
}

State state_of(const Editor& ed) {
    return {ed.lines, ed.fmt_lines, ed.pagebreak_lines, ed._folded_chapters, ed.cy, ed.cx, ed._sel_anchor,
            ed.modified, records(ed._undo_stack), records(ed._redo_stack), Editor::_internal_clipboard,
            Editor::_internal_clipboard_fmt, Editor::_internal_clipboard_pbl};
}

// Each command runs on this document, with one edit to undo and one to redo.
void start_document(Editor& ed) {
    const std::vector<Text> text = {U"# Title", U"first line, bold here", U"second line", U"third line",
                                    U"- item", U"# Next", U"body"};
    ed.lines = text;
    ed.fmt_lines.assign(text.size(), SpanList());
    ed.fmt_lines[1] = {{0, 5, B}, {12, 16, I}};
    ed.fmt_lines[3] = {{0, 5, B | I}};
    ed.pagebreak_lines = {2, 5};
    ed._folded_chapters = {5};
    ed._sel_anchor.reset();
    ed._undo_stack.clear();
    ed._redo_stack.clear();
    ed._invalidate_map();
    // The map and word count are current, so the command has them to patch.
    ed._build_screen_map();
    ed._word_count();
    ed.cy = 3;
    ed.cx = 2;
    ed._cur_fmt = 0;
    ed.insert_char(U'x');
    ed.insert_char(U'y');
    ed.do_undo();
    ed.modified = false;
    ed.message.clear();
    ed.search_term.clear();
}

struct Command {
    const char* what;
    void (*setup)(Editor&, FakeScreen&);
    void (*run)(Editor&);
    int undo_steps;  // undos that bring the document back (0: redo does, for undo itself)
};

void put(Editor& ed, int y, int x) {
    ed.cy = y;
    ed.cx = x;
}

// Edits whose records hold no lines of the range: Replace All over lines
// with and without an occurrence, bold over spans that overlap.
void replace_all(Editor& ed, FakeScreen& screen) {
    screen.push_keys("ine\rINE\r");
    put(ed, 1, 20);
    ed.do_replace();
    ed.search_term.clear();
    ed.message.clear();
}

void bold_over_lines(Editor& ed) {
    ed.fmt_lines[2] = {{0, 4, I}, {2, 6, B}};
    ed._sel_anchor = Pos{0, 3};
    put(ed, 3, 8);
    ed._apply_fmt_to_selection(FMT_BOLD);
    ed.message.clear();
}

const Command COMMANDS[] = {
    {"replace all",
     [](Editor& ed, FakeScreen& screen) {
         screen.push_keys("e\rXY\r");
         put(ed, 1, 20);
     },
     [](Editor& ed) { ed.do_replace(); }, 1},
    {"paste lines with spans and page breaks", [](Editor& ed, FakeScreen&) { put(ed, 1, 4); },
     [](Editor& ed) { ed.do_paste(); }, 1},
    {"paste over a selection",
     [](Editor& ed, FakeScreen&) {
         ed._sel_anchor = Pos{1, 2};
         put(ed, 3, 4);
     },
     [](Editor& ed) { ed.do_paste(); }, 2},
    {"insert document",
     [](Editor& ed, FakeScreen& screen) {
         screen.push_keys("i\r");
         put(ed, 2, 3);
     },
     [](Editor& ed) { ed.do_insert_document(); }, 1},
    {"undo", [](Editor&, FakeScreen&) {}, [](Editor& ed) { ed.do_undo(); }, 0},
    {"redo", [](Editor&, FakeScreen&) {}, [](Editor& ed) { ed.do_redo(); }, 1},
    {"undo of replace all", [](Editor& ed, FakeScreen& screen) { replace_all(ed, screen); },
     [](Editor& ed) { ed.do_undo(); }, 0},
    {"redo of replace all",
     [](Editor& ed, FakeScreen& screen) {
         replace_all(ed, screen);
         ed.do_undo();
     },
     [](Editor& ed) { ed.do_redo(); }, 1},
    {"undo of bold", [](Editor& ed, FakeScreen&) { bold_over_lines(ed); }, [](Editor& ed) { ed.do_undo(); }, 0},
    {"redo of bold",
     [](Editor& ed, FakeScreen&) {
         bold_over_lines(ed);
         ed.do_undo();
     },
     [](Editor& ed) { ed.do_redo(); }, 1},
    {"bold on a selection",
     [](Editor& ed, FakeScreen&) {
         ed._sel_anchor = Pos{1, 3};
         put(ed, 3, 2);
     },
     [](Editor& ed) { ed._apply_fmt_to_selection(FMT_BOLD); }, 1},
    {"bold over spans that overlap",
     [](Editor& ed, FakeScreen&) {
         ed.fmt_lines[2] = {{0, 4, I}, {2, 6, B}};
         ed._sel_anchor = Pos{0, 3};
         put(ed, 3, 8);
     },
     [](Editor& ed) { ed._apply_fmt_to_selection(FMT_BOLD); }, 1},
    {"delete the selection",
     [](Editor& ed, FakeScreen&) {
         ed._sel_anchor = Pos{3, 4};
         put(ed, 1, 2);
     },
     [](Editor& ed) { ed._delete_selection(); }, 1},
    {"cut",
     [](Editor& ed, FakeScreen&) {
         ed._sel_anchor = Pos{0, 2};
         put(ed, 2, 4);
     },
     [](Editor& ed) { ed.do_cut(); }, 1},
    {"page break", [](Editor& ed, FakeScreen&) { put(ed, 1, 4); }, [](Editor& ed) { ed.insert_pagebreak(); }, 1},
    {"delete line", [](Editor& ed, FakeScreen&) { put(ed, 2, 3); }, [](Editor& ed) { ed.delete_line(); }, 1},
    {"typing", [](Editor& ed, FakeScreen&) { put(ed, 1, 3); }, [](Editor& ed) { ed.insert_char(U'Q'); }, 1},
    {"enter in a list", [](Editor& ed, FakeScreen&) { put(ed, 4, 6); }, [](Editor& ed) { ed.insert_newline(); }, 1},
    {"backspace joining lines", [](Editor& ed, FakeScreen&) { put(ed, 3, 0); }, [](Editor& ed) { ed.backspace(); }, 1},
    {"typed key over a selection",
     [](Editor& ed, FakeScreen&) {
         ed._sel_anchor = Pos{1, 2};
         put(ed, 1, 5);
     },
     [](Editor& ed) { ed._route_key('Q'); }, 1},
    {"page break command with a selection",
     [](Editor& ed, FakeScreen&) {
         ed._sel_anchor = Pos{1, 2};
         put(ed, 2, 5);
     },
     [](Editor& ed) { ed._command_page_break(); }, 1},
    {"delete joining lines", [](Editor& ed, FakeScreen&) { put(ed, 1, 21); }, [](Editor& ed) { ed.delete_char(); }, 1},
};

}  // namespace

// Every allocation a command makes fails in turn: each failure leaves the
// document, cursor, selection, history and modified flag exactly as they
// were; the command then runs, and undo and saving work on its result.
TEST_F(Recover, ACommandThatFailsAtAnyAllocationChangesNothing) {
    sys_overrides().env["PATH"] = home.path();  // no clipboard programs: the internal clipboard
    sys_overrides().env["WAYLAND_DISPLAY"] = std::nullopt;
    sys_overrides().env["DISPLAY"] = std::nullopt;
    std::vector<Text> inserted = {U"inserted one", U"inserted two", U"inserted three"};
    std::vector<SpanList> inserted_fmt = {{{0, 8, B}}, {}, {{2, 5, I}}};
    std::set<int> inserted_pbl = {1};
    const std::string folder = home.file("docs");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    write_odt(inserted, folder + "/insert.odt", std::nullopt, &inserted_fmt, &inserted_pbl);

    for (const Command& c : COMMANDS) {
        SCOPED_TRACE(c.what);
        State before{};
        auto setup = [&] {
            screen.drop_keys();
            start_document(ed);
            ed.filepath = folder + "/doc.odt";
            Editor::_internal_clipboard = {U"one", U"two", U"three"};
            Editor::_internal_clipboard_fmt = {{{0, 3, B}}, {}, {{0, 2, I}}};
            Editor::_internal_clipboard_pbl = {1};
            c.setup(ed, screen);
            before = state_of(ed);
        };
        // What the command makes when nothing fails.
        setup();
        c.run(ed);
        const State after = state_of(ed);
        ASSERT_NE(after, before) << utf8_encode(ed.message);

        long failures = failing_alloc::each_failure(setup, [&] { c.run(ed); }, [&](long n, bool threw) {
            // A failure that comes out leaves everything as it was; one the
            // command copes with ends in its whole result or in nothing.
            const State now = state_of(ed);
            if (threw || now != after) {
                EXPECT_EQ(now, before) << "allocation " << n;
            }
            expect_invariants(ed);
            // A failure in the map or the word count only has them built again.
            expect_map_as_built_fresh(ed);
        });
        EXPECT_GT(failures, 0);
        EXPECT_EQ(state_of(ed), after);
        expect_invariants(ed);
        expect_map_as_built_fresh(ed);

        // The history takes the command back, and the result saves.
        if (c.undo_steps == 0) {
            ed.do_redo();
        } else {
            for (int i = 0; i < c.undo_steps; ++i) ed.do_undo();
        }
        EXPECT_EQ(ed.lines, before.lines);
        EXPECT_EQ(ed.fmt_lines, before.fmt);
        EXPECT_EQ(ed.pagebreak_lines, before.pbl);
        const std::string saved = home.file("saved.odt");
        ::unlink(saved.c_str());
        ed._save_to(saved);
        EXPECT_FALSE(ed.modified) << utf8_encode(ed.message);
        DocumentContent back = read_odt(saved);
        EXPECT_EQ(back.lines, ed.lines);
        EXPECT_EQ(back.pagebreak_lines, ed.pagebreak_lines);
    }
}

// A character typed as several bytes whose insert fails keeps its bytes and
// the goal column; the next character typed goes in alone.
TEST_F(Recover, AFailedMultibyteCharacterKeepsItsBytesAndTheGoalColumn) {
    auto setup = [&] {
        load({"abc", "defgh"});
        at(0, 1);
        ed._undo_stack.clear();
        ed._preferred_col = 4;
        ed._utf8_buf.clear();
        ed.modified = false;
        ed._route_key(0xC3);
    };
    long failures = failing_alloc::each_failure(setup, [&] { ed._route_key(0xA9); }, [&](long n, bool threw) {
        if (!threw) {  // a failure the screen map copes with: the character is in
            EXPECT_EQ(text(), (V{"a\u00e9bc", "defgh"})) << "allocation " << n;
            EXPECT_TRUE(ed._utf8_buf.empty());
            return;
        }
        EXPECT_EQ(text(), (V{"abc", "defgh"})) << "allocation " << n;
        EXPECT_EQ(ed._utf8_buf, "\xC3\xA9");
        EXPECT_EQ(ed._preferred_col, 4);
        EXPECT_EQ(std::pair(ed.cy, ed.cx), std::pair(0, 1));
        EXPECT_TRUE(ed._undo_stack.empty());
        EXPECT_FALSE(ed.modified);
        ed._route_key(0xC3);
        ed._route_key(0xBC);
        EXPECT_EQ(text(), (V{"a\u00fcbc", "defgh"}));
        EXPECT_TRUE(ed._utf8_buf.empty());
        EXPECT_FALSE(ed._preferred_col);
    });
    EXPECT_GT(failures, 0);
    EXPECT_EQ(text(), (V{"a\u00e9bc", "defgh"}));
    EXPECT_TRUE(ed._utf8_buf.empty());
    EXPECT_FALSE(ed._preferred_col);
}

// The real thing: commands that need more memory than there is, in a child
// whose address space leaves no room for a copy of a long line.
TEST_F(Recover, RunningOutOfMemoryFailsTheCommandOnly) {
    if (!limited_child::available()) GTEST_SKIP() << "no address-space limit under the address sanitizer";
    ed.lines = {U"short", Text(8'000'000, U'x')};
    ed.fmt_lines.assign(2, SpanList());
    at(1, 4'000'000);
    screen.push_key('x');
    ed._pass();  // the first frame, with the map of the long line
    auto outcome = limited_child::run(
        [&] {
            // No copy of the document here: there is no room for one.
            const size_t long_size = ed.lines[1].size();
            const int cx = ed.cx;
            auto kept = [&] {
                return ed.lines.size() == 2 && ed.fmt_lines.size() == 2 && ed.lines[0] == U"short" &&
                       ed.lines[1].size() == long_size &&
                       std::all_of(ed.lines[1].begin(), ed.lines[1].end(), [](char32_t c) { return c == U'x'; }) &&
                       ed.cy == 1 && ed.cx == cx && ed._undo_stack.size() == 1;
            };
            // Enter must build both halves of the long line aside: no room.
            screen.push_key(13);
            ed._pass();
            std::string report = (kept() ? "kept;" : "changed;") + utf8_encode(ed.message) + "\n";
            // Typing records one character, so it still works in the long line.
            screen.push_key('a');
            ed._pass();
            report += std::to_string(ed.lines[1].size() - long_size) + "\n";
            at(0, 5);
            screen.push_key('!');
            ed._pass();
            return report + utf8_encode(ed.lines[0]);
        },
        24 * limited_child::MiB, 60, true);
    ASSERT_TRUE(outcome.finished) << "signal " << outcome.signal << ": " << outcome.text;
    EXPECT_EQ(outcome.text, "kept;" + utf8_encode(MSG_OUT_OF_MEMORY) + "\n1\nshort!");
}
