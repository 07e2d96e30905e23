/*
 * Tests chapter detection and folding: which heading owns a line, where a chapter's body ends, the
 * fold and fold-all commands with their messages and cursor moves, and how a folded chapter
 * appears in the screen map. Each test builds an EditorOnFakeScreen from UTF-8 lines, sets the
 * cursor and the fold set directly, calls one editor method, and checks the result. In these cases
 * a heading is a line that begins with "# " at column 0, so "#Two", "##x" and "  # y" are body
 * lines, while "# " alone is a heading.
 */
#include "fixture.h"

namespace {

using Range = std::optional<std::pair<int, int>>;

TEST(Chapters, HeaderIsNearestHeadingAtOrAbove) {
    EditorOnFakeScreen f({"intro", "# One", "a", "#Two", "##x", "  # y", "# ", "b"});
    const std::vector<std::pair<int, std::optional<int>>> cases = {
        {0, std::nullopt}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 6}, {7, 6},
    };
    // The streamed line index names the failing case.
    for (auto [ly, want] : cases) EXPECT_EQ(f.ed._find_chapter_header(ly), want) << "line " << ly;
}

TEST(Chapters, BodyRunsToLineBeforeNextHeading) {
    // _chapter_body_range gives the first and last body line, or nullopt when no line lies between
    // the heading and the next heading or the end of the document.
    struct Case {
        std::vector<std::string> doc;
        int header;
        Range want;
    };
    const std::vector<Case> cases = {
        {{"# Only", "a", "b"}, 0, std::pair{1, 2}},
        {{"# A", "# B", "x"}, 0, std::nullopt},    // consecutive headings: empty body
        {{"# A", "# B", "x"}, 1, std::pair{2, 2}},
        {{"x", "# Last"}, 1, std::nullopt},        // heading on the last line
        {{"a", "b", "# C", "c"}, 0, std::pair{1, 1}},  // any index: up to the next heading
        {{"# A", "a", "#not", "# B"}, 0, std::pair{1, 2}},
    };
    for (const auto& c : cases) {
        EditorOnFakeScreen f(c.doc);
        // Streaming the first line and the header index tells the cases apart.
        EXPECT_EQ(f.ed._chapter_body_range(c.header), c.want) << c.doc[0] << " header " << c.header;
    }
}

TEST(Chapters, CursorOnFoldedChapterFollowsFoldSet) {
    EditorOnFakeScreen f({"# A", "a", "# B"});
    f.ed._folded_chapters = {2};
    f.ed.cy = 0;
    EXPECT_FALSE(f.ed._cursor_on_folded_chapter());
    f.ed.cy = 2;
    EXPECT_TRUE(f.ed._cursor_on_folded_chapter());
}

// FOLD runs do_fold_chapter and FOLD_ALL runs do_fold_all_chapters.
enum Cmd { FOLD, FOLD_ALL };

// start and cursor are {line, column}; folded is the expected fold set after the commands, and
// initially is the fold set before them.
struct FoldCase {
    const char* name;
    std::vector<std::string> doc;
    Pos start;
    std::vector<Cmd> cmds;
    std::string msg;
    std::set<int> folded;
    Pos cursor;
    std::set<int> initially = {};
};

TEST(Chapters, FoldCommandsMessagesAndCursor) {
    const std::vector<std::string> three = {"intro", "# One", "a", "#  Two  ", "b", "# ", "c"};
    const std::vector<FoldCase> cases = {
        {"outside any chapter", three, {0, 2}, {FOLD}, "Not inside a chapter (chapters start with '# ').", {}, {0, 2}},
        {"fold from body moves to heading, keeps column", three, {2, 0}, {FOLD}, "Chapter folded: One", {1}, {1, 0}},
        {"fold from body on short heading goes to its end", {"# A", "long body line"}, {1, 9}, {FOLD},
         "Chapter folded: A", {0}, {0, 3}},
        {"second fold unfolds, cursor stays on heading", three, {2, 0}, {FOLD, FOLD}, "Chapter unfolded: One", {}, {1, 0}},
        {"title trimmed", three, {4, 0}, {FOLD}, "Chapter folded: Two", {3}, {3, 0}},
        {"untitled", three, {6, 1}, {FOLD}, "Chapter folded: (untitled)", {5}, {5, 1}},
        {"hidden line unfolds its chapter", three, {2, 1}, {FOLD}, "Chapter unfolded: One", {}, {2, 1}, {1}},
        {"empty body still folds", {"# A", "# B"}, {0, 0}, {FOLD}, "Chapter folded: A", {0}, {0, 0}},
        {"no chapters", {"a", "#b"}, {1, 0}, {FOLD_ALL}, "No chapters found (chapters start with '# ').", {}, {1, 0}},
        {"fold all counts every heading", three, {4, 1}, {FOLD_ALL}, "All 3 chapters folded.", {1, 3, 5}, {3, 1}, {1}},
        {"fold all above first heading keeps cursor", three, {0, 3}, {FOLD_ALL}, "All 3 chapters folded.", {1, 3, 5}, {0, 3}},
        {"all folded: unfold all", three, {0, 3}, {FOLD_ALL, FOLD_ALL}, "All 3 chapters unfolded.", {}, {0, 3}},
        {"one chapter, same plural", {"# Only", "x"}, {1, 0}, {FOLD_ALL}, "All 1 chapters folded.", {0}, {0, 0}},
    };
    for (const auto& c : cases) {
        EditorOnFakeScreen f(c.doc);
        f.ed._folded_chapters = c.initially;
        f.ed.cy = c.start.first;
        f.ed.cx = c.start.second;
        // Commands run in order on the same editor, so FOLD, FOLD tests the toggle.
        for (Cmd cmd : c.cmds) cmd == FOLD ? f.ed.do_fold_chapter() : f.ed.do_fold_all_chapters();
        EXPECT_EQ(f.msg(), c.msg) << c.name;
        EXPECT_EQ(f.ed._folded_chapters, c.folded) << c.name;
        EXPECT_EQ((Pos{f.ed.cy, f.ed.cx}), c.cursor) << c.name;
        // Folding changes no text, so no case may mark the document modified.
        EXPECT_FALSE(f.ed.modified) << c.name;
    }
}

TEST(Chapters, FoldedChapterShowsOneLabelledRow) {
    EditorOnFakeScreen f({"# Only", "a", "b", "c"});
    f.ed.cy = 2;
    f.ed.do_fold_chapter();
    const auto& sm = f.ed._build_screen_map();
    // The whole chapter collapses to a single row, flagged as folded.
    ASSERT_EQ(sm.size(), 1u);
    EXPECT_TRUE(sm[0].folded);
    EXPECT_TRUE(f.ed._cursor_on_folded_chapter());
}

}  // namespace
