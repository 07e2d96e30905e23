/*
 * Checks the Unicode insertion table Editor holds at class level: each row's single character, its
 * four-digit hex code and its name, the rows at fixed positions, and the rows that repeat a code.
 * Positions in these tests count from 1. A final test reads the class-level members without
 * creating an Editor.
 */
#include "core/editor.h"
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <type_traits>

namespace {
// Converts a 1-based position to an index; at() throws for a position outside 1 to 292 instead of
// reading past the end.
const UnicodeTableRow& row(int position) { return Editor::UNICODE_TABLE.at(position - 1); }
}  // namespace

TEST(UnicodeTable, EveryRowIsWellFormed) {
    ASSERT_EQ(Editor::UNICODE_TABLE.size(), 292u);
    for (size_t i = 0; i < Editor::UNICODE_TABLE.size(); ++i) {
        const auto& r = Editor::UNICODE_TABLE[i];
        ASSERT_EQ(r.character.size(), 1u) << i + 1;
        // Characters stay below 0x10000, so "%04X" always gives exactly four digits and must equal
        // the row's code text.
        EXPECT_LT(r.character[0], 0x10000u) << i + 1;
        char hex[16];
        std::snprintf(hex, sizeof hex, "%04X", unsigned(r.character[0]));
        EXPECT_EQ(utf8_encode(r.code), hex) << i + 1;
        EXPECT_GE(r.name.size(), 2u) << i + 1;
        EXPECT_LE(r.name.size(), 31u) << i + 1;
        for (char32_t c : r.name) {
            // Names use only ASCII letters, digits, space, '-', '/', '(' and ')', as in "pi
            // (math)".
            bool ok = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') ||
                      c == U' ' || c == U'-' || c == U'/' || c == U'(' || c == U')';
            EXPECT_TRUE(ok) << i + 1 << ": " << utf8_encode(r.name);
        }
    }
}

TEST(UnicodeTable, RowsAtTheirPositions) {
    struct Case {
        int position;
        const char* code;
        const char* name;
    };
    const Case cases[] = {
        {1, "00C0", "A grave"},
        {62, "00FF", "y umlaut"},
        {63, "0100", "A macron"},
        {106, "017E", "z caron"},
        {121, "03C0", "pi"},
        {141, "03A9", "Omega"},
        {151, "00BB", "right guillemet"},
        {159, "00A0", "non-breaking space"},
        {160, "200B", "zero-width space"},
        {161, "00AD", "soft hyphen"},
        {171, "2122", "trademark"},
        {190, "00B2", "superscript 2"},
        {191, "00B3", "superscript 3"},
        {192, "00B9", "superscript 1"},
        {200, "03C0", "pi (math)"},
        {218, "2190", "left arrow"},
        {233, "2B06", "upwards black arrow"},
        {267, "2190", "left arrow (misc)"},
        {277, "261E", "pointing hand right (white)"},
        {278, "2070", "superscript 0"},
        {279, "00B9", "superscript 1"},
        {280, "00B2", "superscript 2"},
        {281, "00B3", "superscript 3"},
        {292, "2084", "subscript 4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_encode(row(c.position).code), c.code) << c.position;
        EXPECT_EQ(utf8_encode(row(c.position).name), c.name) << c.position;
    }
    // Row 159's character is the no-break space itself, which the code and name checks alone do
    // not show.
    EXPECT_EQ(row(159).character, Text(1, U'\u00A0'));
}

TEST(UnicodeTable, FirstRowOfEachCodeHidesFiveRepeats) {
    std::set<Text> seen;
    std::vector<int> hidden;
    for (int pos = 1; pos <= 292; ++pos)
        if (!seen.insert(row(pos).code).second) hidden.push_back(pos);
    EXPECT_EQ(seen.size(), 287u);
    EXPECT_EQ(hidden, (std::vector<int>{200, 267, 279, 280, 281}));
}

// The class-level members exist before, and apart from, any editor.
TEST(EditorClassLayout, ClassLevelStateNeedsNoInstance) {
    // Editor has no virtual functions; the class-level tables and clipboard fields are read
    // straight from the class.
    static_assert(!std::is_polymorphic_v<Editor>);
    EXPECT_EQ(Editor::UNICODE_TABLE.size(), 292u);
    EXPECT_EQ(Editor::ESC_MAP.size(), 122u);
    // The three clipboard fields start empty before any editor exists.
    EXPECT_TRUE(Editor::_internal_clipboard.empty());
    EXPECT_TRUE(Editor::_internal_clipboard_fmt.empty());
    EXPECT_TRUE(Editor::_internal_clipboard_pbl.empty());
}
