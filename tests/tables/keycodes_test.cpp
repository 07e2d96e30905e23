/*
 * Checks the key-code constants. The curses names declared in tables/keycodes.h must equal the
 * library's own values, and the program-defined codes must be distinct, stay above KEY_MAX and
 * follow fixed layouts. The 42 function-key sequences are checked in their three encodings.
 */
#include "tables/keycodes.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

// Defined in curses_values.cpp, the only file that includes curses.h, so its macros do not replace
// the names from tables/keycodes.h.
std::map<std::string, int> curses_key_values();

TEST(KeyCodes, CursesConstantsMatchTheLibrary) {
    auto real = curses_key_values();
    const std::map<std::string, int> ours = {
        {"KEY_DOWN", KEY_DOWN},   {"KEY_UP", KEY_UP},       {"KEY_LEFT", KEY_LEFT},
        {"KEY_RIGHT", KEY_RIGHT}, {"KEY_HOME", KEY_HOME},   {"KEY_BACKSPACE", KEY_BACKSPACE},
        {"KEY_DC", KEY_DC},       {"KEY_IC", KEY_IC},       {"KEY_NPAGE", KEY_NPAGE},
        {"KEY_PPAGE", KEY_PPAGE}, {"KEY_ENTER", KEY_ENTER}, {"KEY_END", KEY_END},
        {"KEY_RESIZE", KEY_RESIZE}};
    for (const auto& [name, value] : ours) {
        EXPECT_EQ(value, real.at(name)) << name;
        // Program codes must stay clear of everything curses can return.
        EXPECT_LE(value, real.at("KEY_MAX"));
    }
    // Together with the lower bound of 65539 below, this keeps every program code above anything
    // curses can return.
    EXPECT_LT(real.at("KEY_MAX"), 65536);
}

TEST(KeyCodes, ProgramCodesAreDistinctAndInTheirRanges) {
    const int codes[] = {KEY_CTRL_ALT_S, KEY_CTRL_ALT_F, KEY_CTRL_ALT_Z, KEY_CTRL_ALT_B, KEY_CTRL_ALT_E,
                         KEY_CTRL_ALT_H, KEY_CTRL_ALT_O, KEY_CTRL_LEFT, KEY_CTRL_RIGHT, KEY_SHIFT_LEFT,
                         KEY_SHIFT_RIGHT, KEY_CTRL_SHIFT_LEFT, KEY_CTRL_SHIFT_RIGHT, KEY_SHIFT_UP,
                         KEY_SHIFT_DOWN, KEY_CTRL_ALT_RBRACKET, KEY_CTRL_ALT_BACKSLASH, KEY_CTRL_SPACE};
    std::set<int> seen(std::begin(codes), std::end(codes));
    seen.insert(FUNCTION_KEY_CODES.begin(), FUNCTION_KEY_CODES.end());
    // 18 named program codes plus 19 function keys; a smaller set means two codes share a value.
    EXPECT_EQ(seen.size(), 18u + 19u);
    for (int c : seen) {
        EXPECT_GE(c, 65539);
        EXPECT_LE(c, 65587);
    }
    // F1 is 65568 and each later key adds one, which makes range checks on front() and back()
    // cover exactly the function keys.
    for (int i = 0; i < 19; ++i) EXPECT_EQ(FUNCTION_KEY_CODES[i], 65568 + i);
    EXPECT_EQ(KEY_CTRL_SPACE, 65587);
}

TEST(KeyCodes, FunctionKeySequencesInTheirThreeForms) {
    ASSERT_EQ(FUNCTION_KEY_SEQUENCES.size(), 42u);
    std::set<std::string> seqs;
    // The tilde numbers skip 16, 22, 27 and 30, so they cannot be computed from the index and are
    // listed here instead.
    const int tilde[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24, 25, 26, 28, 29, 31, 32, 33};
    for (int i = 0; i < 42; ++i) {
        const std::string seq = FUNCTION_KEY_SEQUENCES[i].first;
        const int idx = FUNCTION_KEY_SEQUENCES[i].second;
        seqs.insert(seq);
        if (i < 4) {  // SS3: "OP".."OS" for F1..F4
            EXPECT_EQ(idx, i);
            EXPECT_EQ(seq.size(), 2u);
            EXPECT_EQ(seq[0], 'O');
            // 'P' + i gives OP, OQ, OR and OS for F1 to F4.
            EXPECT_EQ(seq[1], 'P' + i);
        } else if (i < 23) {  // CSI tilde
            EXPECT_EQ(idx, i - 4);
            EXPECT_EQ(seq.front(), '[');
            EXPECT_EQ(seq.back(), '~');
            EXPECT_EQ(std::stoi(seq.substr(1)), tilde[idx]) << seq;
        } else {  // CSI u: 57344 plus the index
            EXPECT_EQ(idx, i - 23);
            EXPECT_EQ(seq.front(), '[');
            EXPECT_EQ(seq.back(), 'u');
            // For example, F19 at index 18 is "[57362u".
            EXPECT_EQ(std::stoi(seq.substr(1)), 57344 + idx) << seq;
        }
    }
    EXPECT_EQ(seqs.size(), 42u);
}
