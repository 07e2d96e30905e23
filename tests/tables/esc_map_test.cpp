/*
 * Checks the escape-sequence map Editor holds at class level, keyed by the bytes that follow ESC.
 * It must equal a fresh build_esc_map() and merge the built-in entries with the function-key
 * sequences without collisions. No key may begin another, and every value must be a known key
 * code. A decoding table pins single sequences, including ones that must stay unknown.
 */
#include "core/editor.h"
#include "tables/esc_map.h"

#include <gtest/gtest.h>

#include <set>

namespace {
// Returns nullopt for an absent sequence, so the cases can expect "unknown" directly.
std::optional<KeyCode> lookup(const std::string& seq) {
    auto it = Editor::ESC_MAP.find(seq);
    if (it == Editor::ESC_MAP.end()) return std::nullopt;
    return it->second;
}
}  // namespace

TEST(EscMap, StartUpContents) {
    EXPECT_EQ(build_esc_map(), Editor::ESC_MAP);
    // 122 is the 80 built-in entries plus the 42 function-key sequences. The sum only holds
    // because none of the 42 repeats a built-in key, which the loop below confirms.
    EXPECT_EQ(Editor::ESC_MAP.size(), 122u);
    // The function-key sequences never replace a built-in entry.
    std::set<std::string_view> builtin;
    for (const auto& e : ESC_BUILTIN_ENTRIES) builtin.insert(e.seq);
    EXPECT_EQ(builtin.size(), 80u);
    for (const auto& [seq, idx] : FUNCTION_KEY_SEQUENCES) EXPECT_EQ(builtin.count(seq), 0u) << seq;
}

TEST(EscMap, NoKeyBeginsAnotherAndAllFitTheReader) {
    const auto& map = Editor::ESC_MAP;
    for (const auto& [a, code] : map) {
        EXPECT_GE(a.size(), 1u);
        EXPECT_LE(a.size(), 10u) << a;
        // In a sorted map every key that starts with `a` directly follows it.
        auto next = map.upper_bound(a);
        if (next != map.end()) {
            // If one key began another, the shorter one would match before the longer could be
            // read. For example, "[1" must not be a key while "[11~" is.
            EXPECT_FALSE(next->first.starts_with(a)) << a << " begins " << next->first;
        }
    }
    size_t longest = 0;
    for (const auto& [seq, code] : map) longest = std::max(longest, seq.size());
    // The longest key is exactly 10 bytes, such as "[27;7;115~". A reader limited to 10 bytes
    // after ESC fits every sequence.
    EXPECT_EQ(longest, 10u);
}

TEST(EscMap, ValuesAreKnownCodes) {
    const std::set<KeyCode> allowed = {
        KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_HOME, KEY_END, KEY_PPAGE, KEY_NPAGE, KEY_DC,
        KEY_CTRL_ALT_S, KEY_CTRL_ALT_F, KEY_CTRL_ALT_Z, KEY_CTRL_ALT_B, KEY_CTRL_ALT_E, KEY_CTRL_ALT_H,
        KEY_CTRL_ALT_O, KEY_CTRL_LEFT, KEY_CTRL_RIGHT, KEY_SHIFT_LEFT, KEY_SHIFT_RIGHT,
        KEY_CTRL_SHIFT_LEFT, KEY_CTRL_SHIFT_RIGHT, KEY_SHIFT_UP, KEY_SHIFT_DOWN,
        KEY_CTRL_ALT_RBRACKET, KEY_CTRL_ALT_BACKSLASH};
    std::map<KeyCode, int> per_fkey;
    for (const auto& [seq, code] : Editor::ESC_MAP) {
        // Function-key codes are counted apart rather than checked against the allowed set, so the
        // number of forms per key can be checked below.
        if (code >= FUNCTION_KEY_CODES.front() && code <= FUNCTION_KEY_CODES.back()) {
            ++per_fkey[code];
            continue;
        }
        EXPECT_TRUE(allowed.count(code)) << seq << " -> " << code;
        EXPECT_NE(code, KEY_CTRL_SPACE);
    }
    // F1 to F4 have three forms, F5 to F19 two.
    ASSERT_EQ(per_fkey.size(), 19u);
    // 4 keys with 3 forms plus 15 keys with 2 forms gives 12 + 30 = 42, the size of
    // FUNCTION_KEY_SEQUENCES.
    for (int i = 0; i < 19; ++i) EXPECT_EQ(per_fkey[FUNCTION_KEY_CODES[i]], i < 4 ? 3 : 2) << "F" << i + 1;
}

TEST(EscMap, Decoding) {
    struct Case {
        std::string seq;
        std::optional<KeyCode> code;
    };
    // 65568 is F1 and 65586 is F19 (65568 plus index 18). Each decodes from several forms. A
    // lower-case final letter after '[' gives a shifted arrow. After 'O', lower case gives a Ctrl
    // arrow and upper case the plain arrow. Some bare control bytes map straight to Ctrl+Alt
    // codes.
    const Case cases[] = {
        {"[1~", KEY_HOME},
        {"[11~", 65568},
        {"OP", 65568},
        {"[57344u", 65568},
        {"[15~", 65572},
        {"[17~", 65573},
        {"[33~", 65586},
        {"[57362u", 65586},
        {"\x08", KEY_CTRL_ALT_H},
        {"\x13", KEY_CTRL_ALT_S},
        {"[83;7u", KEY_CTRL_ALT_S},
        {"[115;7u", KEY_CTRL_ALT_S},
        {"[27;7;83~", KEY_CTRL_ALT_S},
        {"[27;7;115~", KEY_CTRL_ALT_S},
        {"\x1d", KEY_CTRL_ALT_RBRACKET},
        {"\x1c", KEY_CTRL_ALT_BACKSLASH},
        {"[92;7u", KEY_CTRL_ALT_BACKSLASH},
        {"[d", KEY_SHIFT_LEFT},
        {"[D", KEY_LEFT},
        {"[a", KEY_SHIFT_UP},
        {"[A", KEY_UP},
        {"Od", KEY_CTRL_LEFT},
        {"OD", KEY_LEFT},
        {"[68;6u", KEY_CTRL_SHIFT_LEFT},
        {"[100;6u", KEY_CTRL_SHIFT_LEFT},
        {"[67;6u", KEY_CTRL_SHIFT_RIGHT},
        {"[99;6u", KEY_CTRL_SHIFT_RIGHT},
        {"[3~", KEY_DC},
        {"[5~", KEY_PPAGE},
        {"[6~", KEY_NPAGE},
        // Keys the map does not know.
        {"[16~", std::nullopt},
        {"[34~", std::nullopt},
        {"[2~", std::nullopt},
        {"[7~", std::nullopt},
        {"[1;5A", std::nullopt},
        {"[1;5B", std::nullopt},
        {"[1;2H", std::nullopt},
        {"\x01", std::nullopt},
        {"a", std::nullopt},
        {"[1", std::nullopt},
        {"O", std::nullopt},
        {"OT", std::nullopt},
        {"[57363u", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(lookup(c.seq), c.code) << c.seq;
}

TEST(EscMap, UnassignedProgramCodesAreNeverProduced) {
    std::set<KeyCode> produced;
    for (const auto& [seq, code] : Editor::ESC_MAP) produced.insert(code);
    // These codes lie inside the program range that keycodes_test checks, but no sequence maps to
    // them. 65560 to 65567 is the gap just below F1 at 65568.
    for (KeyCode c : {65537, 65538, 65542, 65553, 65554, 65557}) EXPECT_EQ(produced.count(c), 0u) << c;
    for (KeyCode c = 65560; c <= 65567; ++c) EXPECT_EQ(produced.count(c), 0u) << c;
}
