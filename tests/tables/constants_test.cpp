/*
 * Checks the constant tables: configuration paths built from a home directory, the extension rule
 * behind plain-text detection, and the exact wording of shared messages and titles. The tests are
 * table-driven, so each failing row prints its own input.
 */
#include "platform/utf8.h"
#include "tables/constants.h"

#include <gtest/gtest.h>

TEST(ConfigPaths, DerivedFromHome) {
    struct Case {
        std::optional<std::string> home;
        std::optional<std::string> dir;
    };
    // A trailing slash on home is dropped before the suffix is joined. An empty or absent home
    // gives no paths at all, so callers must handle nullopt.
    const Case cases[] = {
        {"/home/user", "/home/user/.config/inkwren"},
        {"/home/user/", "/home/user/.config/inkwren"},
        {"/", "/.config/inkwren"},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto p = config_paths_for_home(c.home);
        // ASSERT ends the test on a mismatch, so *c.dir below is never read when the expected
        // value is empty.
        ASSERT_EQ(p.has_value(), c.dir.has_value()) << c.home.value_or("(none)");
        if (p) {
            EXPECT_EQ(p->config_dir, *c.dir);
        }
    }
    auto p = config_paths_for_home("/home/user");
    EXPECT_EQ(p->settings_path, "/home/user/.config/inkwren/inkwren.conf");
    EXPECT_EQ(p->legacy_settings_path, "/home/user/.config/inkwren/config");
    EXPECT_EQ(p->keys_path, "/home/user/.config/inkwren/keys.conf");
    EXPECT_EQ(p->legacy_keys_path, "/home/user/.config/inkwren/keys.toml");
}

TEST(PathExtension, Rule) {
    struct Case {
        const char* path;
        const char* ext;
    };
    // Only the final path component counts, and its leading dots are skipped. The extension is
    // then the last dot and what follows, lower-cased. So "..md" and ".txt" have none, "a..md"
    // gives ".md", and a trailing dot gives ".".
    const Case cases[] = {
        {"notes.txt", ".txt"},
        {"/a/b/Story.FOUNTAIN", ".fountain"},
        {"draft.v2.Md", ".md"},
        {"book.odt", ".odt"},
        {"notes", ""},
        {".txt", ""},
        {"..md", ""},
        {"/dir/.txt", ""},
        {"a..md", ".md"},
        {".hidden.txt", ".txt"},
        {"dir.d/notes", ""},
        {"file.", "."},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(path_extension(c.path), c.ext) << c.path;
}

TEST(PathExtension, PlainTextDocuments) {
    struct Case {
        std::optional<std::string> path;
        bool plain;
    };
    // Only .txt, .md and .fountain count, in any case. The last extension decides, so "a.txt.odt"
    // is not plain text; a missing path is false.
    const Case cases[] = {
        {"a.txt", true},      {"a.MD", true},        {"x/y.fountain", true}, {"a.odt", false},
        {"a", false},         {".txt", false},       {"a.txt.odt", false},   {"", false},
        {std::nullopt, false}, {"a.markdown", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_plain_text_path(c.path), c.plain) << c.path.value_or("(none)");
}

TEST(SharedTexts, ExactForms) {
    // Messages are stored as Text and compared after utf8_encode, so the expected strings can be
    // written as UTF-8 bytes.
    EXPECT_EQ(utf8_encode(MSG_ANCHOR_SET),
              "Anchor set \xE2\x80\x94 navigate to extend, press mark key or ESC to cancel");
    EXPECT_EQ(utf8_encode(MSG_CHAPTER_FOLDED), "Chapter is folded \xE2\x80\x94 press ESC # to unfold before editing.");
    EXPECT_EQ(TITLE_SAVE_AS, U"Save As");
    // The three refusals name the extensions in table order.
    for (const Text* msg : {&MSG_BOLD_PLAIN_TEXT, &MSG_ITALIC_PLAIN_TEXT, &MSG_PAGE_BREAK_PLAIN_TEXT})
        EXPECT_NE(msg->find(U"(.txt / .md / .fountain)"), Text::npos);
    // The rule is 48 copies of RULE_CHAR, and 144 bytes means each copy encodes to three UTF-8
    // bytes.
    EXPECT_EQ(FONT_REPORT_RULE.size(), 144u);
    EXPECT_EQ(utf8_decode(FONT_REPORT_RULE), Text(48, RULE_CHAR));
    EXPECT_EQ(APP_VERSION, "1.0");
}
