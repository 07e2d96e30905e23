/*
 * Tests for the key debug screen: three helpers render key codes as hex, decimal and printable
 * text, and key_debug_loop reads keys from a FakeScreen until Ctrl+C or Ctrl+D. The loop draws a
 * three-row header, then one line per key or escape sequence, pages when the screen fills, cuts
 * lines to the width less one and leaves the keypad off. Running out of input ends it with
 * TerminalLost, while signals and resizes write nothing.
 */
#include "core/key_debug.h"
#include "support/fake_screen.h"
#include "platform/key_reader.h"
#include "platform/utf8.h"

#include <gtest/gtest.h>

namespace {

// Expected third header row: a rule of 60 dashes.
const std::string RULE(60, '-');

// Queues the keys (-1: a pause longer than a tenth of a second), then Ctrl+C.
void run_keys(FakeScreen& s, const std::vector<int>& keys) {
    for (int k : keys) s.push_key(k);
    // Ctrl+C is queued last so the loop ends normally; without it the empty queue would end the
    // loop with TerminalLost.
    s.push_key(3);
    key_debug_loop(&s);
}

}  // namespace

TEST(KeyDebug, FormatsEachCodeThreeWays) {
    std::vector<int> codes{27, 10, 0, 32, 97, 126, 127, 255};
    // Hex is always two lower-case digits, zero-padded (0 gives "00"); decimal has no padding.
    EXPECT_EQ(key_codes_hex(codes), (std::vector<std::string>{"1b", "0a", "00", "20", "61", "7e", "7f", "ff"}));
    EXPECT_EQ(key_codes_decimal(codes), (std::vector<std::string>{"27", "10", "0", "32", "97", "126", "127", "255"}));
    // Control bytes, 127 and bytes above 126 show as '.', while space and printable ASCII stand
    // for themselves.
    EXPECT_EQ(key_codes_text(codes), (std::vector<std::string>{".", ".", ".", " ", "a", "~", ".", "."}));
}

TEST(KeyDebug, StartRowsAndOneLinePerKey) {
    struct Case {
        std::vector<int> keys;
        std::vector<std::string> lines;  // rows 3, 4, ...
    } cases[] = {
        {{'a'}, {"hex=[61]  dec=[97]  str=[a]"}},
        {{' '}, {"hex=[20]  dec=[32]  str=[ ]"}},
        {{127}, {"hex=[7f]  dec=[127]  str=[.]"}},
        {{27, -1}, {"hex=[1b]  dec=[27]  str=[.]"}},
        {{27, '[', 'A', -1}, {"hex=[1b 5b 41]  dec=[27 91 65]  str=[.[A]"}},
        {{0xc3, 0xa9}, {"hex=[c3]  dec=[195]  str=[.]", "hex=[a9]  dec=[169]  str=[.]"}},
        // Ctrl+C or Ctrl+D right after an ESC belongs to its line.
        {{27, 3, -1, 27, 4, -1}, {"hex=[1b 03]  dec=[27 3]  str=[..]", "hex=[1b 04]  dec=[27 4]  str=[..]"}},
        {{27, 27, -1, 27, -1, 'b'},
         {"hex=[1b 1b]  dec=[27 27]  str=[..]", "hex=[1b]  dec=[27]  str=[.]", "hex=[62]  dec=[98]  str=[b]"}},
        // A resize (or any code with no byte form) writes no line.
        {{0632, 'x'}, {"hex=[78]  dec=[120]  str=[x]"}},
    };
    // An ESC gathers the bytes after it up to the pause (-1) into one line, so "ESC [ A" is one
    // line; UTF-8 bytes such as 0xc3 0xa9 are not grouped and get a line each.
    for (const auto& c : cases) {
        FakeScreen s;
        run_keys(s, c.keys);
        EXPECT_EQ(s.row_trimmed(0), "Key debug mode — press keys to see their byte sequences.");
        EXPECT_EQ(s.row_trimmed(1), "Press Ctrl+C or Ctrl+D to quit.");
        EXPECT_EQ(s.row_trimmed(2), RULE);
        for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(s.row_trimmed(3 + static_cast<int>(i)), c.lines[i]);
        // The row right after the expected lines must be blank, so no key wrote an extra line.
        EXPECT_EQ(s.row_trimmed(3 + static_cast<int>(c.lines.size())), "");
        EXPECT_FALSE(s.keypad_on());
    }
}

TEST(KeyDebug, CtrlCAndCtrlDEndAtOnceWithoutALine) {
    for (int quit : {3, 4}) {
        FakeScreen s;
        s.push_keys("a");
        s.push_key(quit);
        s.push_keys("zz");
        key_debug_loop(&s);
        // The quit key ends the loop before the two queued 'z' keys are read, and row 4 is blank
        // because only 'a' wrote a line, on row 3.
        EXPECT_EQ(s.pending_keys(), 2u);
        EXPECT_EQ(s.row_trimmed(4), "");
    }
}

TEST(KeyDebug, PagesWhenTheScreenIsFullAndNeverWritesTheLastRow) {
    FakeScreen s(24, 80);
    std::vector<int> keys;
    for (int i = 0; i < 20 + 22 + 1; ++i) keys.push_back('a' + i % 26);
    // With 24 rows the first page holds rows 3..22, that is 20 keys, and row 23 is never written.
    // Later pages have a one-row title at row 0 and hold rows 1..22, 22 keys each, so key 43
    // (index 42, 'a' + 16) opens a third page at row 1.
    run_keys(s, keys);
    // First page: rows 3..22; second page: rows 1..22; the 43rd key starts a third.
    EXPECT_EQ(s.row_trimmed(0), "Key debug — Ctrl+C/D to quit:");
    EXPECT_EQ(s.row_trimmed(1), key_debug_line({'a' + 42 % 26}));
    EXPECT_EQ(s.row_trimmed(2), "");
    EXPECT_EQ(s.row_trimmed(23), "");

    FakeScreen t(24, 80);
    // With 21 keys the first 20 fill page one, so the 21st ('a' + 20) is alone on row 1 of the
    // second page.
    keys.resize(21);
    run_keys(t, keys);
    EXPECT_EQ(t.row_trimmed(0), "Key debug — Ctrl+C/D to quit:");
    EXPECT_EQ(t.row_trimmed(1), key_debug_line({'a' + 20}));
    EXPECT_EQ(t.row_trimmed(23), "");
}

TEST(KeyDebug, LongLineIsCutToTheWidthLessOne) {
    FakeScreen s(10, 61);
    run_keys(s, {27, '[', '1', ';', '5', 'A', -1});
    std::string full = key_debug_line({27, '[', '1', ';', '5', 'A'});
    ASSERT_GT(full.size(), 60u);
    // On a 61-column screen the line is cut to 60 characters and the last column is left blank, as
    // row() is not trimmed here.
    EXPECT_EQ(s.row(3), full.substr(0, 60) + " ");
}

TEST(KeyDebug, AFailingTerminalEndsTheScreenWithAnError) {
    FakeScreen s;
    s.end_input();
    EXPECT_THROW(key_debug_loop(&s), TerminalLost);
}

TEST(KeyDebug, SignalsAndResizesWriteNoLine) {
    FakeScreen s;
    s.push_interrupt();
    s.push_resize(12, 40);
    s.push_keys("a");
    s.push_key(3);
    key_debug_loop(&s);
    // The interrupt writes no line and the resize changes the screen to 40 columns, yet 'a' still
    // lands on row 3, the first line row.
    EXPECT_EQ(s.cols(), 40);
    EXPECT_EQ(s.row_trimmed(3), "hex=[61]  dec=[97]  str=[a]");
    EXPECT_EQ(s.row_trimmed(4), "");
}
