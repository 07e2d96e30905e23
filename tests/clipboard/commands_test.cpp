/*
 * Tests the copy, cut and paste commands against fake clipboard programs that the fixture puts in
 * PATH. Each case builds a fresh editor with make(), sets the document with doc() and the
 * selection with select(), runs one command, then checks the text, spans, page breaks, cursor,
 * message and undo stack. The internal clipboard is static, so it is shared by every editor in the
 * process; set_internal seeds it and internal() reads it back as one comparable value. A pbpaste
 * that prints something wins over the internal clipboard, even when it prints nothing. The
 * internal clipboard serves only when no program answers.
 */
#include "clipboard_fixture.h"

#include "formats/odt.h"

#include <random>

namespace {

// Short names keep the span tables readable; the message tail is what copy adds when no system
// program took the text.
constexpr FormatFlags B = FMT_BOLD;
constexpr FormatFlags I = FMT_ITALIC;
const std::string NO_SYSTEM = " (internal clipboard \u2014 no system clipboard found).";

// The three static parts of the internal clipboard: pieces, one span list per piece, and the piece
// indexes that carry a page break. These indexes are relative to the first piece, as the copy and
// paste cases show. The defaulted == lets one EXPECT_EQ compare all three parts.
struct Clip {
    std::vector<std::string> pieces;
    std::vector<SpanList> fmt;
    std::set<int> pbl;
    bool operator==(const Clip&) const = default;
};

// Pieces are encoded to UTF-8 so that a failing comparison prints readable text.
Clip internal() {
    Clip c;
    for (const auto& p : Editor::_internal_clipboard) c.pieces.push_back(utf8_encode(p));
    c.fmt = Editor::_internal_clipboard_fmt;
    c.pbl = Editor::_internal_clipboard_pbl;
    return c;
}

// Replaces all three parts at once, so nothing from an earlier case leaks into the next one.
void set_internal(const Clip& c) {
    Editor::_internal_clipboard.clear();
    for (const auto& p : c.pieces) Editor::_internal_clipboard.push_back(T(p));
    Editor::_internal_clipboard_fmt = c.fmt;
    Editor::_internal_clipboard_pbl = c.pbl;
}

}  // namespace

TEST_F(ClipboardTest, CopyTakesPiecesSpansAndPageBreaks) {
    struct Case {
        const char* name;
        std::initializer_list<const char*> lines;
        std::vector<SpanList> spans;
        std::set<int> pbl;
        int ay, ax, cy, cx;
        Clip expected;
        std::string text;
    };
    const Case cases[] = {
        {"inside one line: a span cut, a touching span dropped", {"abcdefg"}, {{{0, 4, B}, {5, 7, I}}}, {}, 0, 2, 0, 5,
         {{"cde"}, {{{0, 2, B}}}, {}}, "cde"},
        {"from a line end to the next line start", {"ab", "cd"}, {}, {}, 0, 2, 1, 0, {{"", ""}, {{}, {}}, {}}, "\n"},
        {"three lines, marks on each, the next line's mark left out",
         {"one bold", "middle", "last", "after"},
         {{{0, 3, I}, {4, 8, B}}, {{0, 6, B}, {1, 3, I}}, {{0, 4, I}}, {}},
         {0, 1, 2, 3}, 0, 2, 2, 2,
         {{"e bold", "middle", "la"}, {{{0, 1, I}, {2, 6, B}}, {{0, 6, B}, {1, 3, I}}, {{0, 2, I}}}, {0, 1, 2}},
         "e bold\nmiddle\nla"},
        {"backwards gives the same", {"abcdefg"}, {{{0, 4, B}, {5, 7, I}}}, {}, 0, 5, 0, 2,
         {{"cde"}, {{{0, 2, B}}}, {}}, "cde"},
        {"a column past the line's end counts as its end", {"ab", "cd"}, {}, {}, 0, 1, 1, 9,
         {{"b", "cd"}, {{}, {}}, {}}, "b\ncd"},
    };
    // Installed once; each copy rewrites pbcopy.in, so input_of always shows the latest hand-over.
    saves_input("pbcopy");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        doc(c.lines, c.spans);
        ed->pagebreak_lines = c.pbl;
        auto before = ed->lines;
        select(c.ay, c.ax, c.cy, c.cx);
        ed->do_copy();
        EXPECT_EQ(internal(), c.expected);
        EXPECT_EQ(input_of("pbcopy"), c.text);
        // The count is taken over the code points of the joined text, so each line feed between
        // pieces counts; the "\n" case reports 1.
        EXPECT_EQ(msg(), "Copied " + std::to_string(T(c.text).size()) + " character(s) to clipboard.");
        // A copy drops the selection but leaves the document, the modified flag and the undo stack
        // alone.
        EXPECT_FALSE(ed->_sel_anchor);
        EXPECT_EQ(ed->lines, before);
        EXPECT_FALSE(ed->modified);
        EXPECT_TRUE(ed->_undo_stack.empty());
    }
}

// No fake programs are installed, so copy can only fill the internal clipboard.
TEST_F(ClipboardTest, CopyAndCutWithoutASystemClipboard) {
    make();
    doc({"hello world"});
    select(0, 0, 0, 5);
    ed->do_copy();
    EXPECT_EQ(msg(), "Copied 5 character(s)" + NO_SYSTEM);
    EXPECT_FALSE(ed->_sel_anchor);

    select(0, 5, 0, 11);
    ed->do_cut();
    EXPECT_EQ(msg(), "Cut 6 character(s) to clipboard.");
    EXPECT_EQ(text(), std::vector<std::string>{"hello"});
    EXPECT_EQ(internal().pieces, std::vector<std::string>{" world"});
    EXPECT_TRUE(ed->modified);
    // The cursor ends at the start of the deleted range, column 5.
    EXPECT_EQ(ed->cx, 5);
    ed->do_undo();
    EXPECT_EQ(text(), std::vector<std::string>{"hello world"});
    // The empty stack shows that the cut was a single undo step.
    EXPECT_TRUE(ed->_undo_stack.empty());
    // Undo gives the text back, not the old clipboard.
    EXPECT_EQ(internal().pieces, std::vector<std::string>{" world"});
}

TEST_F(ClipboardTest, NothingSelectedLeavesEverything) {
    saves_input("pbcopy");
    set_internal({{"kept"}, {{}}, {}});
    make();
    doc({"abc"});
    for (bool cut : {false, true}) {
        // Anchor and cursor at the same spot count as nothing selected; the anchor is kept and no
        // program is started.
        select(0, 1, 0, 1);
        cut ? ed->do_cut() : ed->do_copy();
        EXPECT_EQ(msg(), "Nothing selected.");
        EXPECT_EQ(ed->_sel_anchor, (Pos{0, 1}));
        EXPECT_EQ(internal().pieces, std::vector<std::string>{"kept"});
        EXPECT_TRUE(ran().empty());
    }
    // The same message appears when no anchor exists at all.
    ed->_sel_clear();
    ed->do_copy();
    EXPECT_EQ(msg(), "Nothing selected.");
}

// An anchor left past the end of the document (here: after the text shrank)
// is brought inside it, never used to index the lines.
TEST_F(ClipboardTest, AnchorPastTheDocumentIsClamped) {
    make();
    doc({"abc", "de"});
    select(7, 40, 1, 1);
    // The anchor (7,40) is clamped to the end of the last line, (1,2), so the copy covers columns
    // 1 to 2 of "de".
    ed->do_copy();
    EXPECT_EQ(internal().pieces, std::vector<std::string>{"e"});
    EXPECT_EQ(msg(), "Copied 1 character(s)" + NO_SYSTEM);

    // Here the clamped anchor (1,2) lies after the cursor (0,1), so the cut runs backwards and
    // leaves only "a".
    select(1, 40, 0, 1);
    ed->do_cut();
    EXPECT_EQ(internal().pieces, (std::vector<std::string>{"bc", "de"}));
    EXPECT_EQ(text(), std::vector<std::string>{"a"});
}

TEST_F(ClipboardTest, InternalClipboardSurvivesOpen) {
    TempDir docs;
    docs.write("other.txt", "from disk");
    make(docs.file("a.odt"));
    doc({"bold text", "x"}, {{{0, 4, B}}, {}});
    ed->pagebreak_lines = {1};
    select(0, 0, 1, 1);
    ed->do_copy();

    screen.push_keys("o\r");
    ed->do_open();
    ASSERT_EQ(msg(), "Opened: other.txt");
    ed->cx = 9;
    ed->do_paste();
    EXPECT_EQ(text(), (std::vector<std::string>{"from diskbold text", "x"}));
    EXPECT_EQ(ed->fmt_lines, (std::vector<SpanList>{{{9, 13, B}}, {}}));
    EXPECT_EQ(ed->pagebreak_lines, std::set<int>{1});
    EXPECT_EQ(msg(), "Pasted 11 character(s).");

    // And in a second editor of the same process.
    Editor other(&screen, std::nullopt);
    // No pbpaste exists, so the new editor reads the static internal clipboard that the first one
    // filled.
    other.do_paste();
    EXPECT_EQ(utf8_encode(other.lines[0]), "bold text");
    EXPECT_EQ(other.fmt_lines[0], (SpanList{{0, 4, B}}));
    EXPECT_EQ(other.pagebreak_lines, std::set<int>{1});
}

TEST_F(ClipboardTest, PasteCases) {
    struct Case {
        const char* name;
        std::initializer_list<const char*> lines;
        std::vector<SpanList> spans;
        std::set<int> pbl;
        int cy, cx;
        FormatFlags cur_fmt;
        Clip clip;
        // When this is empty, pbpaste is removed, and the case shows what the internal clipboard
        // alone gives.
        std::optional<std::string> system;  // what pbpaste prints; none: no pbpaste
        std::vector<std::string> want_lines;
        std::vector<SpanList> want_spans;
        std::set<int> want_pbl;
        Pos want_cursor;
        std::string want_msg;
    };
    const Clip abc{{"abc"}, {{}}, {}};
    // In the bold cases, a paste strictly inside {2,5,B} or at its end column grows the span by 3,
    // to {2,8,B}. A paste at column 2 shifts the span to {5,8,B} instead. In the last case the
    // text is split only at line feeds, so each "\r" stays and is counted: 7 characters.
    const Case cases[] = {
        {"nothing anywhere", {"ab"}, {}, {}, 0, 1, 0, {}, std::nullopt, {"ab"}, {{}}, {}, {0, 1},
         "Clipboard is empty."},
        {"the system clipboard's empty text wins", {"ab"}, {}, {}, 0, 1, 0, abc, "", {"ab"}, {{}}, {}, {0, 1},
         "Clipboard is empty."},
        {"own text with a line feed more is plain", {"XY"}, {{{0, 2, B}}}, {}, 0, 1, 0, {{"abc"}, {{{0, 3, I}}}, {}},
         "abc\n", {"Xabc", "Y"}, {{{0, 1, B}}, {{0, 1, B}}}, {}, {1, 0}, "Pasted 4 character(s)."},
        {"own text inside a bold span turns bold", {"0123456"}, {{{2, 5, B}}}, {}, 0, 3, 0, abc, "abc",
         {"012abc3456"}, {{{2, 8, B}}}, {}, {0, 6}, "Pasted 3 character(s)."},
        {"own text right after a bold span turns bold", {"0123456"}, {{{2, 5, B}}}, {}, 0, 5, 0, abc, std::nullopt,
         {"01234abc56"}, {{{2, 8, B}}}, {}, {0, 8}, "Pasted 3 character(s)."},
        {"own text at a bold span's first column stays plain", {"0123456"}, {{{2, 5, B}}}, {}, 0, 2, 0, abc,
         std::nullopt, {"01abc23456"}, {{{5, 8, B}}}, {}, {0, 5}, "Pasted 3 character(s)."},
        {"own spans come along on one line", {"0123"}, {{{0, 1, I}}}, {}, 0, 2, 0, {{"xyz"}, {{{1, 3, B}}}, {5}},
         std::nullopt, {"01xyz23"}, {{{0, 1, I}, {3, 5, B}}}, {}, {0, 5}, "Pasted 3 character(s)."},
        {"outside text takes the typing format", {"ab"}, {}, {}, 0, 1, I, abc, "xyz", {"axyzb"}, {{{1, 4, I}}}, {},
         {0, 4}, "Pasted 3 character(s)."},
        {"outside lines into a bold word", {"boldword"}, {{{0, 8, B}}}, {}, 0, 4, B, {}, "A\nB\nC",
         {"boldA", "B", "Cword"}, {{{0, 4, B}}, {}, {{1, 5, B}}}, {}, {2, 1}, "Pasted 5 character(s)."},
        {"own lines bring spans and page breaks", {"L0", "L1", "L2", "L3"}, {}, {1, 2}, 1, 1, 0,
         {{"p", "q", "r"}, {{{0, 1, B}}, {}, {{0, 1, I}}}, {1}}, "p\nq\nr",
         {"L0", "Lp", "q", "r1", "L2", "L3"}, {{}, {{1, 2, B}}, {}, {{0, 1, I}}, {}, {}}, {1, 2, 4}, {3, 1},
         "Pasted 5 character(s)."},
        {"own lines merge with the spans around them", {"abXYcd"}, {{{0, 3, B}, {3, 6, I}}}, {}, 0, 3, 0,
         {{"12", "34"}, {{{0, 2, B}}, {{0, 2, I}}}, {0}}, std::nullopt, {"abX12", "34Ycd"},
         {{{0, 5, B}}, {{0, 5, I}}}, {0}, {1, 2}, "Pasted 5 character(s)."},
        {"carriage returns stay", {""}, {}, {}, 0, 0, 0, {}, "a\r\nb\r\nc", {"a\r", "b\r", "c"}, {{}, {}, {}}, {},
         {2, 1}, "Pasted 7 character(s)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is removed before every case, so a case without a system text never sees an
        // earlier case's pbpaste.
        std::filesystem::remove(bin.file("pbpaste"));
        if (c.system) prints("pbpaste", *c.system);
        set_internal(c.clip);
        make();
        doc(c.lines, c.spans);
        ed->pagebreak_lines = c.pbl;
        ed->cy = c.cy;
        ed->cx = c.cx;
        ed->_cur_fmt = c.cur_fmt;
        // The paste patches the screen map and the word count: they must
        // equal what a rebuild from the document gives.
        ed->_build_screen_map();
        ed->_word_count();
        // The values after the patch must equal a full rebuild made after _invalidate_map throws
        // the cache away.
        auto expect_map_fresh = [&] {
            auto patched = ed->_build_screen_map();
            long long words = ed->_word_count();
            ed->_invalidate_map();
            EXPECT_EQ(ed->_build_screen_map(), patched);
            EXPECT_EQ(ed->_word_count(), words);
        };
        ed->do_paste();
        expect_map_fresh();
        EXPECT_EQ(text(), c.want_lines);
        EXPECT_EQ(ed->fmt_lines, c.want_spans);
        EXPECT_EQ(ed->pagebreak_lines, c.want_pbl);
        EXPECT_EQ((Pos{ed->cy, ed->cx}), c.want_cursor);
        EXPECT_EQ(msg(), c.want_msg);
        EXPECT_EQ(internal(), c.clip);  // paste never changes the clipboard
        // Only the empty-clipboard message means nothing was pasted.
        bool pasted = c.want_msg != "Clipboard is empty.";
        EXPECT_EQ(ed->modified, pasted);
        // ASSERT, because the undo and redo steps below rely on exactly one step being there.
        ASSERT_EQ(ed->_undo_stack.size(), pasted ? 1u : 0u);
        if (!pasted) continue;
        // The typing format follows the character before the cursor.
        EXPECT_EQ(ed->_cur_fmt, ed->_fmt_at(ed->cy, std::max(0, ed->cx - 1)));
        // One undo step gives the document back, and redo the paste.
        auto after = text();
        ed->do_undo();
        expect_map_fresh();
        EXPECT_EQ(text(), std::vector<std::string>(c.lines.begin(), c.lines.end()));
        EXPECT_EQ(ed->pagebreak_lines, c.pbl);
        EXPECT_EQ((Pos{ed->cy, ed->cx}), (Pos{c.cy, c.cx}));
        ed->do_redo();
        EXPECT_EQ(text(), after);
    }
}

TEST_F(ClipboardTest, PasteOverASelectionIsTwoUndoSteps) {
    prints("pbpaste", "bye\nnow");
    make();
    doc({"hello world", "end"}, {{{0, 5, B}}, {}});
    select(0, 0, 0, 5);
    // The selection "hello" is deleted first, then "bye\nnow" is inserted at (0,0). These are two
    // separate undo steps.
    ed->do_paste();
    EXPECT_EQ(text(), (std::vector<std::string>{"bye", "now world", "end"}));
    EXPECT_FALSE(ed->_sel_anchor);
    EXPECT_EQ(ed->_undo_stack.size(), 2u);
    // The first undo removes only the insertion; the deletion and the cursor at (0,0) remain.
    ed->do_undo();
    EXPECT_EQ(text(), (std::vector<std::string>{" world", "end"}));
    EXPECT_EQ((Pos{ed->cy, ed->cx}), (Pos{0, 0}));
    ed->do_undo();
    EXPECT_EQ(text(), (std::vector<std::string>{"hello world", "end"}));
    EXPECT_EQ(ed->fmt_lines[0], (SpanList{{0, 5, B}}));

    // An empty selection deletes nothing and stays.
    select(0, 2, 0, 2);
    // The paste goes in at column 2, and the anchor stays where it was.
    ed->do_paste();
    EXPECT_EQ(text(), (std::vector<std::string>{"hebye", "nowllo world", "end"}));
    EXPECT_EQ(ed->_sel_anchor, (Pos{0, 2}));
}

// Folded chapters and page breaks behind the cursor move with their lines.
TEST_F(ClipboardTest, MarksBehindThePasteFollowTheirLines) {
    prints("pbpaste", "one\ntwo\nthree");
    make();
    doc({"# A", "text", "# B", "body"});
    ed->pagebreak_lines = {2};
    ed->_folded_chapters = {2};
    ed->cy = 1;
    ed->cx = 4;
    ed->do_paste();
    EXPECT_EQ(text(), (std::vector<std::string>{"# A", "textone", "two", "three", "# B", "body"}));
    EXPECT_EQ(ed->pagebreak_lines, std::set<int>{4});
    EXPECT_EQ(ed->_folded_chapters, std::set<int>{4});
}

// A paste without formatting of its own adjusts the spans in one pass; the
// result is what typing the same characters one by one gives.
TEST_F(ClipboardTest, SpansAfterAPasteMatchTyping) {
    std::mt19937 rng(5);
    make();
    const char* line = "xxxxxxxxxxxxxxxxxxxxxxxxxxxx";
    for (int round = 0; round < 3000; ++round) {
        SpanList spans;
        for (int i = rng() % 5; i > 0; --i) {
            int s = rng() % 20;
            // Spans start at columns 0 to 19 and run 1 to 8 columns. Their flags are 1 to 3, so a
            // span is never empty of format.
            spans.push_back({s, s + 1 + static_cast<int>(rng() % 8), static_cast<int>(rng() % 3) + 1});
        }
        int cx = rng() % 24, n = 1 + rng() % 6;
        FormatFlags fmt = rng() % 4;
        doc({line, line}, {spans, spans});
        ed->cx = cx;
        ed->_cur_fmt = fmt;
        for (int i = 0; i < n; ++i) ed->insert_char(U'y');
        // One piece without spans stands for text that has no formatting of its own; no pbpaste is
        // installed, so this piece is what gets pasted.
        Editor::_internal_clipboard = {Text(n, U'y')};
        ed->cy = 1;
        ed->cx = cx;
        ed->_cur_fmt = fmt;
        ed->do_paste();
        ASSERT_EQ(ed->lines[1], ed->lines[0]) << "round " << round;
        ASSERT_EQ(ed->fmt_lines[1], ed->fmt_lines[0]) << "round " << round;
    }
}

// Control characters from outside stay in the text as they came; the saved
// file is still a valid package that opens again.
TEST_F(ClipboardTest, PastedControlCharactersSaveToAValidOdt) {
    // The explicit length 15 keeps the embedded NUL and the bytes after it, which a C string would
    // cut off.
    prints("pbpaste", std::string("a\x01" "b\0c\x0b" "d\x7f\te\x1b[1m\x0c", 15));
    make();
    ed->do_paste();
    const Text pasted{U'a', 1, U'b', 0, U'c', 0x0b, U'd', 0x7f, U'\t', U'e', 0x1b, U'[', U'1', U'm', 0x0c};
    EXPECT_EQ(ed->lines[0], pasted);
    std::string path = work.file("ctl.odt");
    ed->_save_to(path);
    DocumentContent back = read_odt(path);
    // What XML cannot hold comes back as U+FFFD; the tab stays a tab.
    Text want = pasted;
    // Only code points below 0x20 other than tab are expected back as U+FFFD; 0x7f comes back
    // unchanged.
    for (char32_t& c : want) {
        if (c < 0x20 && c != U'\t') c = 0xFFFD;
    }
    EXPECT_EQ(back.lines, std::vector<Text>{want});
}

// A clipboard that cannot be taken whole is refused with a message saying
// why, never as an empty clipboard; the document and the internal clipboard
// stay as they were. The limits are small, so reaching them races no clock.
TEST_F(ClipboardTest, PasteRefusals) {
    struct Case {
        const char* name;
        ClipboardLimits limits;
        std::string program;
        std::string message;
    } cases[] = {
        {"more than the limit", {600, 1 << 20, 1}, "head -c 2000000 /dev/zero; exec sleep 600",
         "Clipboard too large to paste (more than 64 MiB)."},
        // Still arriving when the time is up: its size decides.
        {"more than the limit, slower than the time limit", {1, 4 << 20, 1},
         "while :; do head -c 65536 /dev/zero; sleep 0.05; done", "Clipboard too large to paste (more than 64 MiB)."},
        {"part of it, then nothing more", {2, 1 << 20, 1 << 20}, "printf part; exec sleep 600",
         "Clipboard too slow to paste: its program did not finish in time."},
    };
    // Each case sets its own limits and a pbpaste script. The internal clipboard holds "internal"
    // so that the test can see it is not used as a fallback.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clipboard_limits() = c.limits;
        program("pbpaste", c.program);
        Editor::_internal_clipboard = {U"internal"};
        make();
        doc({"keep"});
        ed->cx = 2;
        ed->do_paste();
        EXPECT_EQ(msg(), c.message);
        EXPECT_EQ(ed->lines, std::vector<Text>{U"keep"});
        EXPECT_FALSE(ed->modified);
        // A refused paste leaves the internal clipboard exactly as it was.
        EXPECT_EQ(Editor::_internal_clipboard, std::vector<Text>{U"internal"});
    }
}
