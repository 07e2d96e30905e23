// A command that runs out of memory fails alone: the document, the cursor and
// the modified flag go back to how they were before it, and the editor goes on.
#include "fixture.h"
#include "support/limited_child.h"
#include "tables/constants.h"

#include <algorithm>

namespace {

using V = std::vector<std::string>;
using Recover = EditTest;

struct State {
    std::vector<Text> lines;
    std::vector<SpanList> fmt;
    std::set<int> pbl;
    int cy, cx;
    bool modified;
    bool operator==(const State&) const = default;
};

State state_of(const Editor& ed) { return {ed.lines, ed.fmt_lines, ed.pagebreak_lines, ed.cy, ed.cx, ed.modified}; }

// Each case starts an edit the way the real ones do, stops it halfway (where
// an allocation could fail) and leaves the rest to the recovery.
struct Halfway {
    const char* what;
    void (*run)(Editor&);
};

const Halfway HALFWAY[] = {
    {"typing: record pushed, line not yet changed", [](Editor& ed) { ed._push_undo_chars(1, 2, 0); }},
    {"backspace: character gone, spans not yet moved",
     [](Editor& ed) {
         ed._push_undo_chars(1, 1, 1);
         ed.lines[1].erase(1, 1);
         ed.cx = 1;
     }},
    {"enter: line split, spans and page breaks not yet",
     [](Editor& ed) {
         ed._push_undo(1, 2);
         Text rest = ed.lines[1].substr(3);
         ed.lines[1].resize(3);
         ed.lines.insert(ed.lines.begin() + 2, rest);
         ed.cy = 2;
         ed.cx = 0;
     }},
    {"join: lines joined, page breaks already moved",
     [](Editor& ed) {
         ed._push_undo(0, 2);
         ed.lines[0] += ed.lines[1];
         ed.lines.erase(ed.lines.begin() + 1);
         ed.fmt_lines.erase(ed.fmt_lines.begin() + 1);
         ed.pagebreak_lines = {2};
     }},
    {"bulk edit halfway",
     [](Editor& ed) {
         ed._push_undo_bulk();
         ed.lines.erase(ed.lines.begin());
         ed.pagebreak_lines.clear();
     }},
    {"a finished keystroke, then a bulk edit halfway",
     [](Editor& ed) {
         ed.insert_char(U'Z');
         ed._push_undo_bulk();
         ed.lines.assign(1, Text());
     }},
};

TEST_F(Recover, AnEditStoppedHalfwayIsPutBack) {
    for (const Halfway& h : HALFWAY) {
        SCOPED_TRACE(h.what);
        load(Doc{{"first", "second line", "third"}, {{}, {{0, 4, FMT_BOLD}}, {}}, {1, 2}});
        at(1, 4);
        ed.insert_char(U'x');  // an earlier edit stays undoable
        ed.modified = false;
        const State before = state_of(ed);
        const size_t depth = ed._undo_stack.size();
        auto start = ed._command_start();
        h.run(ed);
        ed._recover_command(start);
        EXPECT_EQ(state_of(ed), before);
        EXPECT_EQ(ed._undo_stack.size(), depth);
        EXPECT_EQ(ed.message, MSG_OUT_OF_MEMORY);
        expect_invariants(ed);
        ed.do_undo();
        EXPECT_EQ(text(), (V{"first", "second line", "third"}));
    }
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
            // Enter must copy the long line for its undo record: no room.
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

}  // namespace
