/*
 * Tests find: stepping between occurrences with _find_next and _find_prev, the interactive do_find
 * prompt driven by keys queued on the fake screen, and how a found position interacts with folds,
 * the selection and the typing format. After the term is entered, the arrow keys keep stepping,
 * and the first other key ends the search and is left in _pending_main_ch for the main loop. The
 * last test sits outside the anonymous namespace and covers interrupts, resizes and a lost
 * terminal during stepping.
 */
#include "fixture.h"
#include "platform/key_reader.h"
#include "tables/keycodes.h"

namespace {

// Status line for 'beta' on the second line of {"alpha", "beta"}; line numbers in messages are
// 1-based.
const std::string FOUND2 = "Found 'beta' at line 2  (← prev  → next)";

enum Dir { NEXT, PREV };

// cursor is where the step starts, want is where the cursor should end, and msg is the expected
// status line.
struct StepCase {
    const char* name;
    std::vector<std::string> doc;
    std::string term;
    Pos cursor;
    Dir dir;
    Pos want;
    std::string msg;
};

// Steps as the Right and Left keys do: from the column after, or before, the cursor.
TEST(Find, StepsWithWrapAroundAndOverlaps) {
    // Traces: in "hello", Left from column 3 searches from column 2 and finds the 'l' there, and
    // Right from column 2 searches from column 3. In "aaaa", Right from column 1 finds the match
    // that starts at column 2 and overlaps the one at column 1. A lone match under the cursor is
    // found again only after the search wraps all the way round. Each "ä" counts as one column, so
    // 'b' is at column 2.
    const std::vector<StepCase> cases = {
        {"start line visited last", {"ab"}, "ab", {0, 0}, NEXT, {0, 0}, "Found 'ab' at line 1  (← prev  → next)"},
        {"only occurrence, right", {"x", "ab", "y"}, "ab", {1, 0}, NEXT, {1, 0}, "Found 'ab' at line 2  (← prev  → next)"},
        {"only occurrence, left", {"x", "ab", "y"}, "ab", {1, 0}, PREV, {1, 0}, "Found 'ab' at line 2  (← prev  → next)"},
        {"hello left", {"hello"}, "l", {0, 3}, PREV, {0, 2}, "Found 'l' at line 1  (← prev  → next)"},
        {"hello right", {"hello"}, "l", {0, 2}, NEXT, {0, 3}, "Found 'l' at line 1  (← prev  → next)"},
        {"overlap right", {"aaaa"}, "aa", {0, 1}, NEXT, {0, 2}, "Found 'aa' at line 1  (← prev  → next)"},
        {"overlap left", {"aaaa"}, "aa", {0, 1}, PREV, {0, 0}, "Found 'aa' at line 1  (← prev  → next)"},
        {"left from column 0 goes to the line above", {"b0", "xb", "b2"}, "b", {1, 0}, PREV, {0, 0}, "Found 'b' at line 1  (← prev  → next)"},
        {"left from line 0 wraps to the last line", {"b0", "x", "zb"}, "b", {0, 0}, PREV, {2, 1}, "Found 'b' at line 3  (← prev  → next)"},
        {"right wraps to the top", {"beta", "x", "y"}, "beta", {2, 0}, NEXT, {0, 0}, "Found 'beta' at line 1  (← prev  → next)"},
        {"case sensitive", {"Cat"}, "cat", {0, 0}, NEXT, {0, 0}, "'cat' not found."},
        {"not found keeps cursor", {"abc", "def"}, "zz", {1, 2}, PREV, {1, 2}, "'zz' not found."},
        {"start past the line end", {"ab", "ab"}, "ab", {0, 2}, NEXT, {1, 0}, "Found 'ab' at line 2  (← prev  → next)"},
        {"wide characters count as one column", {"ääb"}, "b", {0, 0}, NEXT, {0, 2}, "Found 'b' at line 1  (← prev  → next)"},
    };
    for (const auto& c : cases) {
        EditorOnFakeScreen f(c.doc);
        f.ed.search_term = T(c.term);
        f.ed.cy = c.cursor.first;
        f.ed.cx = c.cursor.second;
        // At column 0 the Left step passes -1, which moves the search onto the line above, as the
        // "left from column 0" case shows.
        if (c.dir == NEXT) f.ed._find_next(f.ed.cy, f.ed.cx + 1);
        else f.ed._find_prev(f.ed.cy, f.ed.cx - 1);
        EXPECT_EQ((Pos{f.ed.cy, f.ed.cx}), c.want) << c.name;
        EXPECT_EQ(f.msg(), c.msg) << c.name;
    }
}

TEST(Find, PromptThenStepWithArrowsAndHandBackKey) {
    EditorOnFakeScreen f({"alpha", "beta", "gamma beta", "beta"});
    f.screen.push_keys("beta\r");
    f.screen.push_keys("\x1b[C");  // next: line 3
    f.screen.push_keys("\x1b[C");  // next: line 4
    f.screen.push_keys("\x1b[D");  // back to line 3
    f.screen.push_keys("x");
    f.ed.do_find();
    // {2, 6} is the 'beta' inside "gamma beta".
    EXPECT_EQ((Pos{f.ed.cy, f.ed.cx}), (Pos{2, 6}));
    EXPECT_EQ(f.msg(), "Found 'beta' at line 3  (← prev  → next)");
    EXPECT_EQ(f.ed._pending_main_ch, 'x');
    EXPECT_EQ(f.ed.search_term, Text(U"beta"));
    EXPECT_FALSE(f.ed.modified);
    // Every queued key is read. The 'x' is handed back rather than typed, so the document stays
    // unmodified.
    EXPECT_EQ(f.screen.pending_keys(), 0u);
}

TEST(Find, FirstFindShowsStatusBarMessage) {
    EditorOnFakeScreen f({"alpha", "beta"});
    f.screen.push_keys("beta\r");
    f.screen.push_keys("\x1b[B");  // Down ends the stepping
    f.ed.do_find();
    EXPECT_EQ(f.ed._pending_main_ch, KEY_DOWN);
    EXPECT_EQ(f.msg(), FOUND2);
    // The message must appear on the drawn screen as well as in ed.message.
    EXPECT_NE(f.screen.dump().find(FOUND2), std::string::npos) << f.screen.dump();
}

TEST(Find, PromptOutcomes) {
    // keys are typed at the prompt, term_before prefills search_term, and pending is the key left
    // for the main loop, with -1 meaning none.
    struct Case {
        const char* name;
        std::string keys;
        std::string term_before;
        std::string msg;
        std::string term_after;
        KeyCode pending;
    };
    // Escape in the prompt cancels and keeps "old". Backspace clears the prefilled "old", and
    // Enter then reports an empty term while search_term still holds "old". Enter on a prefilled
    // "beta" searches again, and 'q' ends stepping. A term that is not found still enters
    // stepping, and the Escape (27) that ends it is left pending.
    const std::vector<Case> cases = {
        {"escape cancels", "be\x1b", "old", "Find cancelled.", "old", -1},
        {"empty term", "\r", "", "Empty search term.", "", -1},
        {"backspace clears prefill, then empty", "\x7f\r", "old", "Empty search term.", "old", -1},
        {"enter on prefill searches again", "\rq", "beta", FOUND2, "beta", 'q'},
        {"not found still steps", "zz\r\x1b", "", "'zz' not found.", "zz", 27},
    };
    for (const auto& c : cases) {
        EditorOnFakeScreen f({"alpha", "beta"});
        f.ed.search_term = T(c.term_before);
        f.screen.push_keys(c.keys);
        f.ed.do_find();
        EXPECT_EQ(f.msg(), c.msg) << c.name;
        EXPECT_EQ(utf8_encode(f.ed.search_term), c.term_after) << c.name;
        EXPECT_EQ(f.ed._pending_main_ch, c.pending) << c.name;
    }
}

TEST(Find, InsideFoldAndWithSelection) {
    EditorOnFakeScreen f({"# A", "hidden beta", "# B"});
    f.ed._folded_chapters = {0};
    f.ed._sel_anchor = Pos{0, 1};
    f.ed.search_term = U"beta";
    f.ed._find_next(0, 1);
    // The match at {1, 7} is reached without unfolding the chapter, and the kept anchor stretches
    // the selection to the match.
    EXPECT_EQ((Pos{f.ed.cy, f.ed.cx}), (Pos{1, 7}));
    EXPECT_EQ(f.ed._folded_chapters, std::set<int>{0});
    EXPECT_EQ(f.ed._sel_range(), (SelectionRange{0, 1, 1, 7}));
}

TEST(Find, TakesTypingFormatAtFoundPosition) {
    // Searching for 'z' from {0, 1} finds nothing on "ab" and lands on column 2 of "xyz", inside
    // the italic span 0 to 3.
    EditorOnFakeScreen f({"ab", "xyz"});
    f.ed.fmt_lines[1] = {FormatSpan{0, 3, FMT_ITALIC}};
    f.ed.search_term = U"z";
    f.ed._find_next(0, 1);
    EXPECT_EQ(f.ed._cur_fmt, FMT_ITALIC);
}

}  // namespace

// Stepping goes on through signals and resizes, and ends on a lost terminal.
TEST(Find, SteppingSurvivesResizesAndSignals) {
    // Interrupts and resizes queued between keys do not end the stepping: Right still reaches the
    // third line (cy 2), and 'x' is handed back.
    EditorOnFakeScreen f({"beta", "beta", "beta"});
    f.screen.push_keys("beta\r");  // found on line 2
    f.screen.push_interrupt();
    f.screen.push_resize(12, 40);
    f.screen.push_keys("\x1b[C");  // still stepping: line 3
    f.screen.push_keys("x");
    f.ed.do_find();
    EXPECT_EQ(f.ed.cy, 2);
    EXPECT_EQ(f.ed._pending_main_ch, 'x');
    // The resize has been applied to the fake screen.
    EXPECT_EQ(f.screen.cols(), 40);

    EditorOnFakeScreen g({"beta", "beta"});
    g.screen.push_keys("beta\r");
    // No keys remain once stepping starts, so do_find throws TerminalLost instead of returning.
    g.screen.end_input();
    EXPECT_THROW(g.ed.do_find(), TerminalLost);
}
