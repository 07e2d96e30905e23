#include "fixture.h"

namespace {

using Range = std::optional<std::pair<int, int>>;

TEST(Chapters, HeaderIsNearestHeadingAtOrAbove) {
    EditorOnFakeScreen f({"intro", "# One", "a", "#Two", "##x", "  # y", "# ", "b"});
    const std::vector<std::pair<int, std::optional<int>>> cases = {
        {0, std::nullopt}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 6}, {7, 6},
    };
    for (auto [ly, want] : cases) EXPECT_EQ(f.ed._find_chapter_header(ly), want) << "line " << ly;
}

TEST(Chapters, BodyRunsToLineBeforeNextHeading) {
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

}  // namespace
