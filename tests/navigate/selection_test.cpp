/*
 * Tests the selection: _sel_range ordering anchor and cursor into a start-to-end range and
 * clamping a stale anchor into the text, _sel_start and _sel_clear, and do_select_all toggling
 * between selecting everything and clearing. Selection state is set directly through _sel_anchor
 * and the cursor before each check.
 */
#include "fixture.h"

namespace {

// A missing anchor means no selection.
struct RangeCase {
    std::optional<Pos> anchor;
    Pos cursor;
    std::optional<SelectionRange> want;
};

TEST(Selection, RangeOrdersAnchorAndCursor) {
    // An anchor equal to the cursor gives no range, and a reversed pair is ordered. {9, 3} is
    // clamped to the last line {4, 3}, whose "abc" is 3 long, and {1, 99} to the line length 10.
    // {4, 7} is clamped to {4, 3}, which equals the cursor, so no range results.
    const std::vector<RangeCase> cases = {
        {std::nullopt, {2, 5}, std::nullopt},
        {Pos{2, 5}, {2, 5}, std::nullopt},
        {Pos{2, 5}, {2, 1}, SelectionRange{2, 1, 2, 5}},
        {Pos{2, 5}, {4, 0}, SelectionRange{2, 5, 4, 0}},
        {Pos{3, 0}, {1, 7}, SelectionRange{1, 7, 3, 0}},
        // An anchor left past the text by an edit is kept inside it.
        {Pos{9, 3}, {0, 0}, SelectionRange{0, 0, 4, 3}},
        {Pos{1, 99}, {0, 0}, SelectionRange{0, 0, 1, 10}},
        {Pos{4, 7}, {4, 3}, std::nullopt},
    };
    for (const auto& c : cases) {
        EditorOnFakeScreen f({"0123456789", "0123456789", "0123456789", "0123456789", "abc"});
        f.ed._sel_anchor = c.anchor;
        f.ed.cy = c.cursor.first;
        f.ed.cx = c.cursor.second;
        // -1 stands for a missing anchor in the failure output.
        EXPECT_EQ(f.ed._sel_range(), c.want) << "anchor line " << (c.anchor ? c.anchor->first : -1);
    }
}

TEST(Selection, StartKeepsFirstAnchorAndClearDropsIt) {
    EditorOnFakeScreen f({"abcdef", "x"});
    f.ed.cy = 0;
    f.ed.cx = 1;
    f.ed._sel_start();
    f.ed.cx = 4;
    // A second start keeps the first anchor {0, 1}, so the range grows to the cursor.
    f.ed._sel_start();
    EXPECT_EQ(f.ed._sel_anchor, (Pos{0, 1}));
    EXPECT_EQ(f.ed._sel_range(), (SelectionRange{0, 1, 0, 4}));
    f.ed._sel_clear();
    EXPECT_FALSE(f.ed._sel_anchor);
    // Clearing sets no message.
    EXPECT_TRUE(f.msg().empty());
}

TEST(Selection, SelectAllTogglesOnlyForForwardWholeSelection) {
    EditorOnFakeScreen f({"ab", "", "cde"});
    f.ed._preferred_col = 4;
    // Select all anchors at {0, 0}, moves the cursor to the end of the last line {2, 3}, and drops
    // the goal column.
    f.ed.do_select_all();
    EXPECT_EQ(f.ed._sel_anchor, (Pos{0, 0}));
    EXPECT_EQ(f.ed.cy, 2);
    EXPECT_EQ(f.ed.cx, 3);
    EXPECT_FALSE(f.ed._preferred_col);
    EXPECT_EQ(f.msg(), "All selected.");
    EXPECT_EQ(f.ed._sel_range(), (SelectionRange{0, 0, 2, 3}));

    // The same forward whole-document selection toggles off, and the cursor stays at the end.
    f.ed.do_select_all();
    EXPECT_FALSE(f.ed._sel_anchor);
    EXPECT_EQ(f.ed.cy, 2);
    EXPECT_EQ(f.ed.cx, 3);
    EXPECT_EQ(f.msg(), "Selection cleared.");

    // The same text selected backwards is selected again, forwards.
    f.ed._sel_anchor = Pos{2, 3};
    f.ed.cy = 0;
    f.ed.cx = 0;
    f.ed.do_select_all();
    EXPECT_EQ(f.msg(), "All selected.");
    EXPECT_EQ(f.ed._sel_anchor, (Pos{0, 0}));
    EXPECT_EQ(f.ed.cy, 2);
}

TEST(Selection, SelectAllOnEmptyDocumentSelectsNothingThenClears) {
    // The one empty line gives an anchor equal to the cursor, so no range exists, yet a second
    // call still counts as a toggle and clears.
    EditorOnFakeScreen f;
    f.ed.do_select_all();
    EXPECT_EQ(f.msg(), "All selected.");
    EXPECT_FALSE(f.ed._sel_range());
    f.ed.do_select_all();
    EXPECT_EQ(f.msg(), "Selection cleared.");
}

}  // namespace
