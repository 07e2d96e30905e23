/*
 * Checks the action table and the key-name table it depends on. Every action row's label must
 * parse back through key_name_code to that row's own key, and every name must be unique. Lookup
 * accepts only exact spellings joined by '+' or by one space. No name may reach Esc, a function
 * key or Ctrl+Space.
 */
#include "tables/actions.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(ActionTable, RowsAreDistinctAndEveryLabelReadsBackToItsDefault) {
    // The size is pinned first, so the three set sizes below prove that action names, labels and
    // keys are each pairwise distinct: any duplicate shrinks its set below 26.
    ASSERT_EQ(ACTION_TABLE.size(), 26u);
    std::set<std::string_view> actions, labels;
    std::set<KeyCode> keys;
    for (const auto& row : ACTION_TABLE) {
        actions.insert(row.action);
        labels.insert(row.label);
        keys.insert(row.key);
        // A round trip: parsing the shown label must give back exactly the bound key, so a label
        // cannot drift away from the key it describes.
        EXPECT_EQ(key_name_code(row.label), row.key) << row.label;
        EXPECT_FALSE(row.description.empty());
    }
    EXPECT_EQ(actions.size(), 26u);
    EXPECT_EQ(labels.size(), 26u);
    EXPECT_EQ(keys.size(), 26u);
    // Spot checks at fixed indices pin the row order and the escaped backslash in labels; moving
    // or renaming a row fails here.
    EXPECT_EQ(ACTION_TABLE.front().action, "open");
    EXPECT_EQ(ACTION_TABLE.back().action, "mark");
    EXPECT_EQ(ACTION_TABLE[3].description, "Save As");
    EXPECT_EQ(ACTION_TABLE[17].label, "Ctrl \\");
    EXPECT_EQ(ACTION_TABLE[20].label, "Ctrl Alt \\");
}

TEST(KeyNames, NamesAreDistinct) {
    std::set<std::string_view> names;
    for (const auto& e : KEY_NAME_CODES) names.insert(e.name);
    // Equal sizes mean no two entries share a name, so each name has exactly one code.
    EXPECT_EQ(names.size(), KEY_NAME_CODES.size());
    // 26 Ctrl letters, the 7 decodable Ctrl+Alt letters, 4 bracket names, 26 labels.
    EXPECT_EQ(KEY_NAME_CODES.size(), 63u);
}

TEST(KeyNames, Lookup) {
    struct Case {
        const char* name;
        std::optional<KeyCode> code;
    };
    // Each case gives a name and the code it must yield, or nullopt where the spelling must be
    // refused. Lookup is case-sensitive, allows exactly one '+' or one space between parts, and
    // does not trim.
    const Case cases[] = {
        {"Ctrl+B", 2},
        {"Ctrl B", 2},
        {"Ctrl+O", 15},
        {"Ctrl O", 15},
        {"Ctrl+I", 9},
        {"Ctrl I", 9},
        {"Ctrl+M", 13},
        {"Ctrl+\\", 28},
        {"Ctrl \\", 28},
        {"Ctrl+]", 29},
        {"Ctrl ]", 29},
        {"Ctrl+Alt+]", KEY_CTRL_ALT_RBRACKET},
        {"Ctrl Alt ]", KEY_CTRL_ALT_RBRACKET},
        {"Ctrl+Alt+\\", KEY_CTRL_ALT_BACKSLASH},
        {"Ctrl Alt \\", KEY_CTRL_ALT_BACKSLASH},
        // The Ctrl+Alt letters lead to the codes that decoding produces.
        {"Ctrl+Alt+S", KEY_CTRL_ALT_S},
        {"Ctrl Alt S", KEY_CTRL_ALT_S},
        {"Ctrl+Alt+F", KEY_CTRL_ALT_F},
        {"Ctrl+Alt+Z", KEY_CTRL_ALT_Z},
        {"Ctrl+Alt+B", KEY_CTRL_ALT_B},
        {"Ctrl+Alt+E", KEY_CTRL_ALT_E},
        {"Ctrl+Alt+H", KEY_CTRL_ALT_H},
        {"Ctrl+Alt+O", KEY_CTRL_ALT_O},
        // No key produces these, so they are not names.
        {"Ctrl+Alt+A", std::nullopt},
        {"Ctrl+Alt+Q", std::nullopt},
        {"ctrl+b", std::nullopt},
        {"CTRL+B", std::nullopt},
        {"Ctrl  O", std::nullopt},
        {"Ctrl G", std::nullopt},
        {"Ctrl-O", std::nullopt},
        {" Ctrl+O", std::nullopt},
        {"Ctrl+[", std::nullopt},
        {"Ctrl+Space", std::nullopt},
        {"ESC", std::nullopt},
        {"F1", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(key_name_code(c.name), c.code) << c.name;
}

TEST(KeyNames, NoNameGivesEscFunctionKeyOrCtrlSpace) {
    for (const auto& e : KEY_NAME_CODES) {
        EXPECT_NE(e.code, 27) << e.name;
        EXPECT_NE(e.code, KEY_CTRL_SPACE) << e.name;
        // keycodes_test shows the function-key codes are consecutive, so one range check from
        // front() to back() covers every function key.
        EXPECT_TRUE(e.code < FUNCTION_KEY_CODES.front() || e.code > FUNCTION_KEY_CODES.back()) << e.name;
    }
}
