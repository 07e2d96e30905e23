#include "input/config_fs.h"
#include "input/settings.h"

#include "config_home.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

namespace {

const std::string DEFAULT_SETTINGS =
    "# Inkwren configuration \u2014 ~/.config/inkwren/inkwren.conf\n"
    "# Edit freely and restart Inkwren to apply changes.\n"
    "# Format:  key: value   ('#' and ';' start comment lines)\n"
    "\n"
    "[display]\n"
    "# Cursor shape sent to the terminal on startup.\n"
    "# Options: block (default)  underline  bar\n"
    "cursor_type: block\n"
    "\n"
    "# Whether the cursor blinks (terminal controls the rate).\n"
    "# yes (default)  no\n"
    "cursor_blink: yes\n"
    "\n"
    "\n"
    "[editing]\n"
    "# Typewriter mode: cursor stays at the bottom, text scrolls up.\n"
    "# yes  no (default)\n"
    "typewriter: no\n"
    "\n"
    "\n"
    "[files]\n"
    "# Hide files and directories whose names start with a period.\n"
    "# yes (default)  no\n"
    "hide_dotfiles: yes\n"
    "\n";

const std::string RUNTIME_HEADER = "[runtime]\n# Values written automatically by Inkwren \u2014 do not edit by hand.\n";

SettingsMap make(std::initializer_list<std::pair<std::string, SettingValue>> entries) {
    SettingsMap m;
    for (const auto& [k, v] : entries) m.set(k, v);
    return m;
}

TEST(SettingValueTest, ParsesTextForms) {
    struct Case {
        std::string raw;
        SettingValue want;
    } cases[] = {
        {"yes", true}, {"YES", true}, {"True", true}, {"no", false}, {"FALSE", false},
        {"007", 7LL}, {"1_000", 1000LL}, {"-12", -12LL}, {"+5", 5LL}, {"0", 0LL}, {"1", 1LL},
        {"on", std::string("on")}, {"1.5", std::string("1.5")}, {"0x10", std::string("0x10")},
        {"12 pt", std::string("12 pt")}, {"", std::string("")}, {"1__0", std::string("1__0")},
        {"_1", std::string("_1")}, {"1_", std::string("1_")}, {"-", std::string("-")},
        {"Block", std::string("Block")},
        {"99999999999999999999", std::string("99999999999999999999")},
        {"-9223372036854775808", static_cast<long long>(-9223372036854775807LL - 1)},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_setting_value(c.raw), c.want) << c.raw;
}

TEST(SettingValueTest, TextFormsAndTruth) {
    EXPECT_EQ(setting_value_text(true), "yes");
    EXPECT_EQ(setting_value_text(false), "no");
    EXPECT_EQ(setting_value_text(-42LL), "-42");
    EXPECT_EQ(setting_value_text(std::string("Block")), "Block");
    EXPECT_TRUE(setting_is_yes(std::string("  YES ")));
    EXPECT_FALSE(setting_is_yes(std::string("on")));
    EXPECT_TRUE(setting_is_yes(3LL));
    EXPECT_FALSE(setting_is_yes(0LL));
}

TEST(SettingsTextTest, LayoutDefaultsAndRuntimeSection) {
    EXPECT_EQ(compose_settings_text({}), DEFAULT_SETTINGS);
    EXPECT_EQ(compose_settings_text(make({{"cursor_type", std::string("block")}, {"cursor_blink", true},
                                          {"typewriter", std::string("no")}, {"hide_dotfiles", true}})),
              DEFAULT_SETTINGS);

    std::string text = compose_settings_text(make({{"zeta", false}, {"cursor_blink", false},
                                                   {"typewriter", std::string("yes")}, {"font_size", 16LL}}));
    EXPECT_NE(text.find("cursor_blink: no\n"), std::string::npos);
    EXPECT_NE(text.find("[editing]\n# Typewriter mode: cursor stays at the bottom, text scrolls up.\n"
                        "# yes  no (default)\ntypewriter: yes\n"),
              std::string::npos);
    EXPECT_TRUE(text.ends_with("\n\n" + RUNTIME_HEADER + "zeta: no\nfont_size: 16\n")) << text;
}

class SettingsFileTest : public ConfigHomeTest {};

TEST_F(SettingsFileTest, FirstStartCreatesNothingUntilSaved) {
    EXPECT_TRUE(load_settings().empty());
    EXPECT_FALSE(std::filesystem::exists(dir));
    ASSERT_TRUE(save_settings({}));
    EXPECT_EQ(read_config("inkwren.conf"), DEFAULT_SETTINGS);
}

TEST_F(SettingsFileTest, ReadsLinesForgivingly) {
    write_config("inkwren.conf",
                 "  # a comment\n"
                 "; another\n"
                 "[display\n"
                 "no separator here\n"
                 "typewriter:  YES \r\n"
                 "cursor_type: bar # thin\r"
                 "label = see: below\n"
                 "a = b\n"
                 ": value\n"
                 "key:\n"
                 "font_size = 007\n"
                 "a: later\n"
                 "\u3000wide\u00a0: caf\u00e9\u2028\xc2\x85\n"
                 "\u2003note\u3000x: \u00a0kept\u3000x\u205f\n"
                 "\u2003[section after white space\n");
    SettingsMap got = load_settings();
    SettingsMap want = make({{"typewriter", true}, {"cursor_type", std::string("bar # thin")},
                             {"label = see", std::string("below")}, {"a", std::string("later")},
                             {"", std::string("value")}, {"key", std::string("")}, {"font_size", 7LL},
                             {"wide", std::string("caf\u00e9")}, {"note\u3000x", std::string("kept\u3000x")}});
    EXPECT_EQ(got, want);
    ASSERT_NE(got.find("typewriter"), nullptr);
    EXPECT_TRUE(setting_is_yes(*got.find("typewriter")));
}

TEST_F(SettingsFileTest, RewriteKeepsHandWrittenKeysUnderRuntime) {
    write_config("inkwren.conf",
                 "[runtime]\nmy_note: Hello World\ncursor_type: Underline\n[files]\nfont_size: 16\n");
    SettingsMap cfg = load_settings();
    cfg.set("typewriter", true);
    ASSERT_TRUE(save_settings(cfg));
    std::string text = read_config("inkwren.conf");
    EXPECT_NE(text.find("cursor_type: Underline\n"), std::string::npos);
    EXPECT_NE(text.find("typewriter: yes\n"), std::string::npos);
    EXPECT_TRUE(text.ends_with(RUNTIME_HEADER + "my_note: Hello World\nfont_size: 16\n")) << text;
    EXPECT_EQ(load_settings(), make({{"cursor_type", std::string("Underline")}, {"cursor_blink", true},
                                     {"typewriter", true}, {"hide_dotfiles", true},
                                     {"my_note", std::string("Hello World")}, {"font_size", 16LL}}));
}

TEST_F(SettingsFileTest, IncompleteReadIsNeverWrittenBackAndTheUserIsToldOnce) {
    const std::string original = "typewriter: yes\nfont_size: 16\nbad: \xff\xfe\nconsole_font: lat2\n";
    const std::string path = write_config("inkwren.conf", original);
    SettingsMap cfg = load_settings();
    EXPECT_EQ(cfg, make({{"typewriter", true}, {"font_size", 16LL}}));
    cfg.set("font_size", 18LL);
    std::string error;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(save_settings(cfg, &error));
    EXPECT_FALSE(save_settings(cfg));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "inkwren: settings not saved: " + path +
                  " could not be read completely (invalid UTF-8 at byte 35), so the settings changed in this run "
                  "were not stored\n");
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(read_config("inkwren.conf"), original);
}

TEST_F(SettingsFileTest, DirectoryInPlaceOfTheFile) {
    std::filesystem::create_directories(dir + "/inkwren.conf");
    EXPECT_TRUE(load_settings().empty());
    EXPECT_FALSE(save_settings(make({{"typewriter", true}})));
    EXPECT_TRUE(std::filesystem::is_directory(dir + "/inkwren.conf"));
}

TEST_F(SettingsFileTest, UnwritableDirectoryFailsQuietly) {
    home.write(".config", "a file where the directory should be");
    std::string error;
    EXPECT_FALSE(save_settings({}, &error));
    EXPECT_NE(error.find(".config"), std::string::npos) << error;
}

TEST_F(SettingsFileTest, LegacyJsonIsMigratedOnce) {
    write_config("config", R"({"font_size": 16, "typewriter": true, "cursor_type": "bar", "note": "14", "x": null})");
    SettingsMap cfg = load_settings();
    // Read back from the new file, so the layout keys come first, defaults included.
    EXPECT_EQ(cfg, make({{"cursor_type", std::string("bar")}, {"cursor_blink", true}, {"typewriter", true},
                         {"hide_dotfiles", true}, {"font_size", 16LL}, {"note", 14LL}, {"x", std::string("null")}}));
    EXPECT_FALSE(config_exists("config"));
    std::string text = read_config("inkwren.conf");
    EXPECT_NE(text.find("[editing]\n# Typewriter mode: cursor stays at the bottom, text scrolls up.\n"
                        "# yes  no (default)\ntypewriter: yes\n"),
              std::string::npos);
    EXPECT_TRUE(text.ends_with(RUNTIME_HEADER + "font_size: 16\nnote: 14\nx: null\n")) << text;
}

TEST_F(SettingsFileTest, BadLegacyJsonStaysAndNothingIsWritten) {
    for (std::string legacy : {"[1, 2]", "{not json", "\"text\""}) {
        write_config("config", legacy);
        EXPECT_TRUE(load_settings().empty()) << legacy;
        EXPECT_FALSE(config_exists("inkwren.conf")) << legacy;
        EXPECT_EQ(read_config("config"), legacy);
    }
}

TEST_F(SettingsFileTest, DeeplyNestedLegacyJsonMigratesItsSettings) {
    const size_t depth = 200000;
    write_config("config", R"({"font_size": 16, "deep": )" + std::string(depth, '[') + std::string(depth, ']') +
                               R"(, "typewriter": true})");
    SettingsMap cfg = load_settings();
    EXPECT_FALSE(config_exists("config"));
    ASSERT_NE(cfg.find("font_size"), nullptr);
    EXPECT_EQ(*cfg.find("font_size"), SettingValue(16LL));
    EXPECT_EQ(*cfg.find("typewriter"), SettingValue(true));
    ASSERT_NE(cfg.find("deep"), nullptr);
    EXPECT_LT(setting_value_text(*cfg.find("deep")).size(), 200u);
}

TEST_F(SettingsFileTest, ManyKeysKeepTheirOrderAndLastValue) {
    std::string text;
    const int n = 100000;
    for (int i = 0; i < n; ++i) text += "key" + std::to_string(i) + ": " + std::to_string(i) + "\n";
    text += "key7: last\n";
    write_config("inkwren.conf", text);
    SettingsMap cfg = load_settings();
    ASSERT_EQ(cfg.size(), static_cast<size_t>(n));
    EXPECT_EQ(*cfg.find("key7"), SettingValue(std::string("last")));
    EXPECT_EQ(*cfg.find("key99999"), SettingValue(99999LL));
    EXPECT_EQ(std::next(cfg.begin(), 8)->first, "key8");
}

// Every kind of JSON value, as its member lands in the settings; a structure
// keeps its compact JSON text, members in file order, as the JSON library
// itself would write it.
TEST_F(SettingsFileTest, LegacyValuesOfEveryKind) {
    struct Case {
        const char* json;
        SettingValue want;  // read back from the new file
    } cases[] = {
        {"true", true},
        {"false", false},
        {"null", std::string("null")},
        {"-42", -42LL},
        {"9223372036854775807", 9223372036854775807LL},
        {"18446744073709551615", std::string("18446744073709551615")},
        {"1.5", std::string("1.5")},
        {"1E3", std::string("1000.0")},
        {"\"a\\\"b\\u00e9\"", std::string("a\"b\u00e9")},
        {"\"  yes \"", true},
        {"[]", std::string("[]")},
        {"{}", std::string("{}")},
        {"[1, \"two\", [true, null], {\"k\": 2.5}]", std::string("[1,\"two\",[true,null],{\"k\":2.5}]")},
        {R"({"b": 1, "a": {"x": "\u0001\n"}, "b": 2})", std::string(R"({"b":2,"a":{"x":"\u0001\n"}})")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        write_config("config", std::string(R"({"v": )") + c.json + "}");
        SettingsMap cfg = load_settings();
        ASSERT_NE(cfg.find("v"), nullptr);
        EXPECT_EQ(*cfg.find("v"), c.want);
        EXPECT_FALSE(config_exists("config"));
        std::filesystem::remove(dir + "/inkwren.conf");
    }
}

// A million keys: one reading, order of first appearance, the last value of a
// repeated key.
TEST_F(SettingsFileTest, LegacyWithAMillionKeys) {
    const int n = 1000000;
    std::string json = "{";
    for (int i = 0; i < n; ++i) json += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ",";
    json += R"("k7": "last", "typewriter": true})";
    write_config("config", json);
    SettingsMap cfg = load_settings();
    EXPECT_FALSE(config_exists("config"));
    ASSERT_EQ(cfg.size(), static_cast<size_t>(n) + 4);
    EXPECT_EQ(std::next(cfg.begin(), 4)->first, "k0");
    EXPECT_EQ(*cfg.find("k7"), SettingValue(std::string("last")));
    EXPECT_EQ(*cfg.find("k999999"), SettingValue(999999LL));
    EXPECT_EQ(*cfg.find("typewriter"), SettingValue(true));
}

// A termination signal during the reading ends it: the legacy file stays for
// the next start, and no half-made settings file is left.
TEST_F(SettingsFileTest, TerminationSignalEndsTheReading) {
    install_termination_handlers();
    struct Case {
        const char* file;
        std::string text;
    } cases[] = {
        {"config", R"({"typewriter": true, "font_size": 16})"},
        {"inkwren.conf", "typewriter: yes\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::filesystem::remove_all(dir);
        write_config(c.file, c.text);
        ::raise(SIGTERM);
        EXPECT_THROW(load_settings(), TerminationRequest);
        EXPECT_EQ(read_config(c.file), c.text);
        EXPECT_EQ(std::filesystem::directory_iterator(dir)->path().filename(), c.file);
        EXPECT_FALSE(load_settings().empty());  // the flag is spent
    }
    for (int sig : TERMINATION_SIGNALS) std::signal(sig, SIG_DFL);
}

TEST_F(SettingsFileTest, LegacyIgnoredOnceSettingsExist) {
    write_config("inkwren.conf", "typewriter: no\n");
    write_config("config", R"({"typewriter": true})");
    EXPECT_EQ(load_settings(), make({{"typewriter", false}}));
    EXPECT_TRUE(config_exists("config"));
}

TEST_F(SettingsFileTest, NoHomeMeansNoFiles) {
    sys_overrides().env["HOME"] = std::nullopt;
    sys_overrides().passwd_home = [] { return std::optional<std::string>(); };
    reload_config_paths();
    auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(home.path());
    EXPECT_TRUE(load_settings().empty());
    EXPECT_FALSE(save_settings(make({{"typewriter", true}})));
    std::filesystem::current_path(cwd);
    EXPECT_TRUE(std::filesystem::is_empty(home.path()));
}

}  // namespace
