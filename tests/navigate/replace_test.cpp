/*
 * Tests replace-all: replace_in_line rebuilding one line and its format spans, and do_replace
 * driven by two prompts, the search term and then the replacement, queued on the fake screen. They
 * check the single undo record it pushes, exact undo and redo round trips, cursor clamping, and
 * the prompt outcomes that change nothing. Page breaks and folds are set beside the text to show
 * they survive the edit.
 */
#include "fixture.h"
#include "navigate/replace.h"

namespace {

// Short names for the format bits; they combine with |.
constexpr int B = FMT_BOLD, I = FMT_ITALIC;

TEST(Replace, LineRebuildKeepsFormatOfUntouchedCharacters) {
    struct Case {
        const char* name;
        std::string line;
        SpanList spans;
        std::string find, repl;
        std::string want;
        SpanList want_spans;
    };
    // In "abcab", each 'b' becomes an unformatted "XY" while a, c and a keep bold, giving {0, 1}
    // and {3, 5}. Matches are taken left to right without overlap ("aaa" becomes "Xa"), and
    // inserted text is not searched again. Overlapping bold 0 to 4 and italic 2 to 6 are flattened
    // into three runs. A span running past the line is cut at its end, and in "xbbx" the bold
    // shifts from 1 to 3 over to 2 to 4.
    const std::vector<Case> cases = {
        {"cut around a bold occurrence", "abcab", {{0, 5, B}}, "b", "XY", "aXYcaXY", {{0, 1, B}, {3, 5, B}}},
        {"non-overlapping from the left", "aaa", {}, "aa", "X", "Xa", {}},
        {"replacement containing the term", "banana", {}, "a", "aa", "baanaanaa", {}},
        {"empty replacement deletes", "a-b-c", {{0, 5, I}}, "-", "", "abc", {{0, 3, I}}},
        {"line becoming empty", "--", {{0, 2, B}}, "-", "", "", {}},
        {"overlaps flattened into OR runs", "abcdef", {{0, 4, B}, {2, 6, I}}, "f", "F", "abcdeF",
         {{0, 2, B}, {2, 4, B | I}, {4, 5, I}}},
        {"span past the line end cut", "abc", {{1, 9, B}}, "a", "z", "zbc", {{1, 3, B}}},
        {"occurrence at a span's edge", "xbbx", {{1, 3, B}}, "x", "yy", "yybbyy", {{2, 4, B}}},
    };
    for (const auto& c : cases) {
        // Returns the rebuilt text and its spans.
        auto [text, spans] = replace_in_line(T(c.line), c.spans, T(c.find), T(c.repl));
        EXPECT_EQ(utf8_encode(text), c.want) << c.name;
        EXPECT_EQ(spans, c.want_spans) << c.name;
    }
}

TEST(Replace, WholeDocumentInOneUndoStep) {
    // 'a' occurs 3 times in "banana", twice in "# a heading" and once in "xa", which makes 6; "no
    // more" has none.
    EditorOnFakeScreen f({"banana", "no more", "# a heading", "xa"});
    SpanList overlapping = {{0, 4, B}, {2, 7, I}};
    f.ed.fmt_lines[1] = overlapping;
    f.ed.pagebreak_lines = {2};
    f.ed._folded_chapters = {2};
    f.ed.cy = 3;
    f.ed.cx = 2;
    auto before = f.ed.lines;
    auto before_fmt = f.ed.fmt_lines;
    f.screen.push_keys("a\raa\r");
    f.ed.do_replace();
    EXPECT_EQ(f.msg(), "Replaced 6 occurrence(s).");
    EXPECT_EQ(f.doc(), (std::vector<std::string>{"baanaanaa", "no more", "# aa heaading", "xaa"}));
    // A line without a match is not rebuilt, so its overlapping spans are not flattened.
    EXPECT_EQ(f.ed.fmt_lines[1], overlapping);  // untouched line keeps its spans as they were
    EXPECT_EQ(f.ed.pagebreak_lines, std::set<int>{2});
    EXPECT_EQ(f.ed._folded_chapters, std::set<int>{2});
    // The cursor at the end of "xa" stays at {3, 2} although the line grew.
    EXPECT_EQ((Pos{f.ed.cy, f.ed.cx}), (Pos{3, 2}));
    EXPECT_TRUE(f.ed.modified);
    EXPECT_EQ(f.ed.search_term, Text(U"a"));

    // One undo restores every line, its spans and the cursor; one redo puts the replacement back.
    f.ed.do_undo();
    EXPECT_EQ(f.ed.lines, before);
    EXPECT_EQ(f.ed.fmt_lines, before_fmt);
    EXPECT_EQ((Pos{f.ed.cy, f.ed.cx}), (Pos{3, 2}));
    f.ed.do_redo();
    EXPECT_EQ(f.doc()[0], "baanaanaa");
}

// The record holds the lines that had an occurrence, as they were, and none
// of the unchanged lines between them.
TEST(Replace, RecordHoldsOnlyTheChangedLines) {
    std::vector<std::string> doc;
    // A thousand lines, of which only 10, 500 and 990 contain "xx".
    for (int i = 0; i < 1000; ++i) doc.push_back("line " + std::to_string(i));
    for (int i : {10, 500, 990}) doc[i] += " xx";
    EditorOnFakeScreen f(doc);
    f.ed.fmt_lines[500] = {{0, 4, B}};
    f.screen.push_keys("xx\ry\r");
    f.ed.do_replace();
    EXPECT_EQ(f.msg(), "Replaced 3 occurrence(s).");
    // After the replace, the record lists the changed rows in order, with their old text and
    // spans, and holds no new text. After undo, the record on the redo stack holds the new text
    // and no old text.
    const UndoSnapshot& r = f.ed._undo_stack.back();
    EXPECT_EQ(r.rows, (std::vector<int>{10, 500, 990}));
    EXPECT_EQ(r.old_lines, (std::vector<Text>{U"line 10 xx", U"line 500 xx", U"line 990 xx"}));
    EXPECT_EQ(r.old_fmt, (std::vector<SpanList>{{}, {{0, 4, B}}, {}}));
    EXPECT_TRUE(r.new_lines.empty() && r.new_fmt.empty());
    EXPECT_EQ(f.doc()[500], "line 500 y");
    f.ed.do_undo();
    EXPECT_EQ(f.doc(), doc);
    const UndoSnapshot& back = f.ed._redo_stack.back();
    EXPECT_EQ(back.new_lines, (std::vector<Text>{U"line 10 y", U"line 500 y", U"line 990 y"}));
    EXPECT_TRUE(back.old_lines.empty());
}

// Undone, Replace All gives back exactly what was there; redone, exactly
// what it made; and so again.
TEST(Replace, UndoAndRedoExactly) {
    // An empty fmt keeps the fixture's empty span lists; pbl and folds are the page-break and fold
    // sets.
    struct Case {
        const char* what;
        std::vector<std::string> doc;
        std::vector<SpanList> fmt;
        std::set<int> pbl, folds;
        Pos cursor;
        std::string keys;
    };
    // "bc" followed by an empty replacement turns "abcabc" into "aa", so cursor column 6 is past
    // the end. "x" replaced in "# H x" keeps that line a heading, so folds {0, 2} stay valid.
    const std::vector<Case> cases = {
        {"lines between kept", {"a x", "b", "c x", "d"}, {{{0, 1, B}}, {{0, 1, I}}, {}, {}}, {1, 3}, {}, {2, 3},
         "x\rlonger\r"},
        {"cursor past the shortened line", {"abcabc", "zz", "abc"}, {{{0, 6, B}, {2, 4, I}}, {}, {}}, {}, {}, {0, 6},
         "bc\r\r"},
        {"one line only", {"# H", "one two one"}, {}, {0}, {0}, {1, 11}, "one\r1\r"},
        {"heading stays a heading", {"# H x", "body", "# G"}, {}, {}, {0, 2}, {1, 0}, "x\ryy\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditorOnFakeScreen f(c.doc);
        if (!c.fmt.empty()) f.ed.fmt_lines = c.fmt;
        f.ed.pagebreak_lines = c.pbl;
        f.ed._folded_chapters = c.folds;
        f.ed.cy = c.cursor.first;
        f.ed.cx = c.cursor.second;
        const auto lines0 = f.ed.lines;
        const auto fmt0 = f.ed.fmt_lines;
        f.screen.push_keys(c.keys);
        f.ed.do_replace();
        // Exactly one record is pushed; ASSERT stops the case because the loop below needs it.
        ASSERT_EQ(f.ed._undo_stack.size(), 1u) << f.msg();
        const auto lines1 = f.ed.lines;
        const auto fmt1 = f.ed.fmt_lines;
        const auto folds1 = f.ed._folded_chapters;
        const Pos cursor1{f.ed.cy, f.ed.cx};
        // Two rounds show the record can be undone again after a redo.
        for (int round = 0; round < 2; ++round) {
            f.ed.do_undo();
            EXPECT_EQ(f.ed.lines, lines0);
            EXPECT_EQ(f.ed.fmt_lines, fmt0);
            EXPECT_EQ(f.ed.pagebreak_lines, c.pbl);
            EXPECT_EQ((Pos{f.ed.cy, f.ed.cx}), c.cursor);
            // The document stays marked modified after undo, even though the text matches the
            // start.
            EXPECT_TRUE(f.ed.modified);
            f.ed.do_redo();
            EXPECT_EQ(f.ed.lines, lines1);
            EXPECT_EQ(f.ed.fmt_lines, fmt1);
            EXPECT_EQ(f.ed.pagebreak_lines, c.pbl);
            EXPECT_EQ(f.ed._folded_chapters, folds1);
            EXPECT_EQ((Pos{f.ed.cy, f.ed.cx}), cursor1);
        }
    }
}

TEST(Replace, CursorColumnLimitedToShorterLine) {
    // Removing 'b' four times leaves "acac" on each line, so cursor column 6 becomes 4.
    EditorOnFakeScreen f({"abcabc", "abcabc"});
    f.ed.cy = 0;
    f.ed.cx = 6;
    f.screen.push_keys("b\r\r");
    f.ed.do_replace();
    EXPECT_EQ(f.msg(), "Replaced 4 occurrence(s).");
    EXPECT_EQ((Pos{f.ed.cy, f.ed.cx}), (Pos{0, 4}));
}

// Concatenates n copies of s.
std::string repeated(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(Replace, PromptOutcomesChangeNothing) {
    struct Case {
        const char* name;
        std::vector<std::string> doc;
        std::string keys;
        std::string msg;
        std::string term_after;
    };
    const std::vector<Case> cases = {
        {"escape at search", {"abc"}, "\x1b", "Replace cancelled.", "old"},
        {"escape at replacement keeps new term", {"abc"}, "\x7f" "b\r\x1b", "Replace cancelled.", "b"},
        {"empty term", {"abc"}, "\x7f\r", "Empty search term.", "old"},
        {"not found", {"abc"}, "\x7f" "Cat\rx\r", "'Cat' not found.", "Cat"},
        {"empty document", {""}, "\x7fq\rx\r", "'q' not found.", "q"},
        // A result past what the readers take is refused before it is built;
        // the size counts UTF-8 bytes, not characters.
        {"result too large", {std::string(70000, 'a'), "b"}, "\x7f" "a\r" + std::string(1000, 'x') + "\r",
         utf8_encode(MSG_REPLACE_TOO_LARGE), "a"},
        {"result too large in bytes", {std::string(50000, 'a')}, "\x7f" "a\r" + repeated("\u20ac", 500) + "\r",
         utf8_encode(MSG_REPLACE_TOO_LARGE), "a"},
    };
    for (const auto& c : cases) {
        EditorOnFakeScreen f(c.doc);
        f.ed.search_term = U"old";
        f.screen.push_keys(c.keys);
        f.ed.do_replace();
        EXPECT_EQ(f.msg(), c.msg) << c.name;
        EXPECT_EQ(utf8_encode(f.ed.search_term), c.term_after) << c.name;
        // In every case the text is unchanged, the document is not marked modified and no undo
        // record exists.
        EXPECT_EQ(f.doc(), c.doc) << c.name;
        EXPECT_FALSE(f.ed.modified) << c.name;
        EXPECT_TRUE(f.ed._undo_stack.empty()) << c.name;
    }
}

}  // namespace
