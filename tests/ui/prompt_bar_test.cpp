/*
 * Tests the one-line prompt bar. _prompt reads keys from the fake screen until Enter or line feed
 * returns the text, or a lone Escape returns no value. It takes an optional prefill and a flag
 * that makes the bar flash first. _draw_prompt_bar paints the bottom row, with the cursor cell in
 * reverse video. A byte left over from an unfinished UTF-8 character is kept in _prompt_pending_ch
 * from one prompt to the next.
 */
#include "navigate/fixture.h"
#include "tables/keycodes.h"

namespace {

// Arrow keys given as the raw escape bytes a terminal sends, not as key codes.
const std::vector<int> LEFT = {27, '[', 'D'};
const std::vector<int> RIGHT = {27, '[', 'C'};

// Joins the parts into one key stream, so escape sequences and single keys can be mixed in one
// case.
std::vector<int> keys(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct PromptCase {
    const char* name;
    std::string prefill;
    std::vector<int> keys;
    // No value means the prompt was cancelled.
    std::optional<std::string> want;
};

// An untouched prefill goes whole on the first backspace. Once Left has made "abc" ordinary text,
// the cursor sits between b and c, so backspace removes b and gives "ac". Right at the end does
// not count as touching. The bad byte case: 0x80 and the next four bytes are dropped, and only the
// last C3 A9 becomes "é".
TEST(PromptBar, EditingKeysAndUntouchedPrefill) {
    const std::vector<PromptCase> cases = {
        {"enter keeps untouched prefill", "abc", {13}, "abc"},
        {"line feed also ends", "abc", {10}, "abc"},
        {"backspace clears untouched prefill whole", "abc", {127, 13}, ""},
        {"second backspace then does nothing", "abc", {127, 127, 'x', 13}, "x"},
        {"left makes prefill ordinary text", "abc", keys({LEFT, {127, 13}}), "ac"},
        {"home then backspace deletes nothing", "abc", {KEY_HOME, 8, 13}, "abc"},
        {"end makes it ordinary", "abc", {KEY_END, KEY_BACKSPACE, 13}, "ab"},
        {"right at end leaves prefill untouched", "abc", keys({RIGHT, {127, 13}}), ""},
        {"typing appends to prefill", "abc", {'d', 13}, "abcd"},
        {"empty input returns empty text", "", {13}, ""},
        {"left at start and right at end change nothing", "", keys({LEFT, {'a'}, RIGHT, {'b', 13}}), "ab"},
        {"insert in the middle", "", keys({{'a', 'c'}, LEFT, {'b', 13}}), "abc"},
        {"arrow keys do not cancel, lone escape does", "abc", keys({LEFT, RIGHT, {27}}), std::nullopt},
        {"unruled keys ignored", "", {9, 1, KEY_DC, KEY_UP, 'z', 13}, "z"},
        {"two-byte character", "", {0xC3, 0xA9, 13}, "é"},
        {"four-byte character", "", {0xF0, 0x9F, 0x98, 0x80, 13}, "😀"},
        {"bad byte blocks until five are dropped", "", {0x80, 0xC3, 0xA9, 0xC3, 0xA9, 0xC3, 0xA9, 13}, "é"},
    };
    for (const auto& c : cases) {
        EditorOnFakeScreen f;
        for (int k : c.keys) f.screen.push_key(k);
        auto got = f.ed._prompt(U"Find: ", T(c.prefill));
        std::optional<std::string> got8;
        if (got) got8 = utf8_encode(*got);
        EXPECT_EQ(got8, c.want) << c.name;
        // After every case no partial character is left pending.
        EXPECT_EQ(f.ed._prompt_pending_ch, -1) << c.name;
    }
}

// The lone 0xC3 gives the first prompt an empty answer but is kept. The 0xA9 typed into the second
// prompt completes "é".
TEST(PromptBar, PartialUtf8CarriesOverToNextPrompt) {
    EditorOnFakeScreen f;
    f.screen.push_key(0xC3);
    f.screen.push_key(13);
    EXPECT_EQ(f.ed._prompt(U"A: "), Text());
    f.screen.push_key(0xA9);
    f.screen.push_key(13);
    EXPECT_EQ(f.ed._prompt(U"B: "), Text(U"é"));
}

// The bar sits on the last row (4 of 5) after one leading space. Cursor position 1 in "abc" lands
// at column 1 + 6 for "Find: " + 1 = 8, over 'b'. The row above stays untouched.
TEST(PromptBar, DrawsBottomRowWithReverseCursorCell) {
    EditorOnFakeScreen f({""}, 5, 20);
    f.ed._draw_prompt_bar(U"Find: ", U"abc", 1, true);
    EXPECT_EQ(f.screen.row(4), " Find: abc          ");
    EXPECT_EQ(f.screen.cursor_y(), 4);
    EXPECT_EQ(f.screen.cursor_x(), 8);
    EXPECT_EQ(f.screen.cell(4, 8).ch, U'b');
    EXPECT_EQ(f.screen.cell(4, 8).attr, color_pair(PAIR_PROMPT) | ATTR_REVERSE);
    EXPECT_EQ(f.screen.cell(4, 0).attr, color_pair(PAIR_PROMPT));
    EXPECT_EQ(f.screen.cell(3, 0).ch, U' ');

    // Blank phase: empty bar in the prompt colours, one reversed cell.
    f.ed._draw_prompt_bar(U"Find: ", U"abc", 3, false);
    // The blank phase draws no text, but the cursor cell at position 3 (column 1 + 6 + 3 = 10) is
    // still reversed.
    EXPECT_EQ(f.screen.row_trimmed(4), "");
    EXPECT_EQ(f.screen.cell(4, 10).attr, color_pair(PAIR_PROMPT) | ATTR_REVERSE);
}

// " Name: " uses 7 of 12 columns, which leaves 5 cells for "abcde". Cursor position 12 would lie
// past the edge and is held at column 11, over 'e'.
TEST(PromptBar, LongInputIsCutAndCursorStaysInLastColumn) {
    EditorOnFakeScreen f({""}, 3, 12);
    f.ed._draw_prompt_bar(U"Name: ", U"abcdefghijkl", 12, true);
    EXPECT_EQ(f.screen.row(2), " Name: abcde");
    EXPECT_EQ(f.screen.cursor_x(), 11);
    EXPECT_EQ(f.screen.cell(2, 11).ch, U'e');
}

// The bar is cut by cells: a wide character that would cross the edge leaves
// a space, and the reverse cursor cell shows the whole character under it.
TEST(PromptBar, CutAtAWideCharacterWithTheCursorOnIt) {
    // Position 0 is column 7 (1 + 6). Position 1 is column 9, because 中 takes two cells. Position
    // 2 would put 字 in columns 11–12 on a 12-column screen, so a blank shows there; position 3 is
    // held at column 11 too.
    EditorOnFakeScreen f({""}, 3, 12);
    struct Case {
        int pos, x;
        Text cursor_cell;
    } cases[] = {
        {0, 7, U"中"},
        {1, 9, U"文"},
        {2, 11, U" "},  // 字 would cross the edge
        {3, 11, U" "},
    };
    for (const auto& c : cases) {
        f.ed._draw_prompt_bar(U"Find: ", U"中文字", c.pos, true);
        EXPECT_EQ(f.screen.row_text(2), U" Find: 中文 ") << c.pos;
        EXPECT_EQ(f.screen.cursor_x(), c.x) << c.pos;
        EXPECT_EQ(Text(1, f.screen.cell(2, c.x).ch), c.cursor_cell) << c.pos;
        EXPECT_EQ(f.screen.cell(2, c.x).attr, color_pair(PAIR_PROMPT) | ATTR_REVERSE) << c.pos;
    }
    // Held in the last column, the cursor stands on the whole character there.
    EditorOnFakeScreen g({""}, 3, 13);
    // At 13 columns 字 fits in columns 11–12; end position 3 (column 13) is held at 11, on 字.
    g.ed._draw_prompt_bar(U"Find: ", U"中文字", 3, true);
    EXPECT_EQ(g.screen.row_text(2), U" Find: 中文字");
    EXPECT_EQ(g.screen.cursor_x(), 11);
    EXPECT_EQ(g.screen.cell(2, 11).ch, U'字');
    EXPECT_EQ(g.screen.cell(2, 11).attr, color_pair(PAIR_PROMPT) | ATTR_REVERSE);

    // A control character typed into the prompt shows its picture.
    f.ed._draw_prompt_bar(U"Find: ", U"a\tb\x01", 4, true);
    // The tab shows as one blank cell.
    EXPECT_EQ(f.screen.row_text(2), U" Find: a b\u2401 ");
}

// Even a 1×1 screen reads keys and returns the typed answer.
TEST(PromptBar, TinyScreenStillAnswers) {
    EditorOnFakeScreen f({""}, 1, 1);
    f.screen.push_keys("ok\r");
    EXPECT_EQ(f.ed._prompt(U"File name: "), Text(U"ok"));
}

// The third argument makes the bar flash; -1 stands for no key during the shown phase. The first
// real key ends the flash and becomes input. Afterwards non-blocking reads are off and the cursor
// is visible.
TEST(PromptBar, FlashEndsOnKeyAndHandsItToInput) {
    EditorOnFakeScreen f;
    f.screen.push_key(-1);  // nothing during the first shown phase
    f.screen.push_key('q');
    f.screen.push_key(13);
    EXPECT_EQ(f.ed._prompt(U"Find: ", U"", true), Text(U"q"));
    EXPECT_FALSE(f.screen.nodelay_on());
    EXPECT_EQ(f.screen.cursor_visibility(), 1);
}

}  // namespace
