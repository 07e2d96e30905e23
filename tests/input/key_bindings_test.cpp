/*
 * Tests the keyboard shortcut configuration. load_key_bindings reads keys.conf from the config
 * directory, writes a default file on first start, migrates a legacy keys.toml, and returns a
 * KeyMap of action names to key codes, reporting problems on stderr as "inkwren: " lines. The
 * helpers build expected maps: defaults() from ACTION_TABLE, with_special() appending the two
 * special keys, and with() replacing one action's code. A map read back from a file carries the
 * special keys, while a first-start or failed-write result does not. Also covered are
 * parse_special_key_name and warnings that are held until flushed.
 */
#include "input/config_fs.h"
#include "input/key_bindings.h"

#include "config_home.h"
#include "platform/fs.h"
#include "tables/actions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// The exact opening of the generated keys.conf. The shortcut lines below it use the spaced "Ctrl
// O" form, and loading accepts both that form and "Ctrl+G".
const std::string DEFAULT_HEADER =
    "# Inkwren keyboard shortcuts \u2014 ~/.config/inkwren/keys.conf\n"
    "# Edit this file and restart Inkwren to remap the Ctrl+key shortcuts.\n"
    "#\n"
    "# Format:  action: Key+Name\n"
    "#\n"
    "# Valid key names:\n"
    "#   Ctrl+A  through  Ctrl+Z          (26 combinations)\n"
    "#   Ctrl+Alt+A  through  Ctrl+Alt+Z  (26 combinations)\n"
    "#   Ctrl+]\n"
    "#   Ctrl+\\\n"
    "#\n"
    "# Notes:\n"
    "#   - Key names are case-sensitive: use Ctrl+B, not ctrl+b or CTRL+B.\n"
    "#   - Assigning the same key to two actions logs a warning on startup\n"
    "#     and the last assignment wins.\n"
    "#   - Unknown action names or key names are ignored (warning on stderr).\n"
    "\n"
    "[special keys]\n"
    "# Key that opens the help / shortcut reference screen.\n"
    "# Valid: ESC  F1-F19  CTRL_SPACE  (default: CTRL_SPACE)\n"
    "help_key: CTRL_SPACE\n"
    "\n"
    "# Key that activates single-letter command mode.\n"
    "# Valid: ESC  F1-F19  CTRL_SPACE  (default: ESC)\n"
    "action_key: ESC\n"
    "\n"
    "\n"
    "[shortcuts]\n"
    "# Open document\n"
    "open: Ctrl O\n"
    "\n"
    "# Document insert at cursor\n"
    "insert_document: Ctrl Alt O\n";

// Builds one entry per ACTION_TABLE row, in table order, with each action's built-in key.
KeyMap defaults() {
    KeyMap km;
    for (const auto& row : ACTION_TABLE) km.emplace_back(std::string(row.action), row.key);
    return km;
}

// Appends the two special-key entries after the actions. The defaults, CTRL_SPACE and 27, match
// help_key and action_key in DEFAULT_HEADER.
KeyMap with_special(KeyMap km, KeyCode help = KEY_CTRL_SPACE, KeyCode action = 27) {
    km.emplace_back("_help_key", help);
    km.emplace_back("_action_key", action);
    return km;
}

// Takes the map by value and rewrites every entry with that name, so calls can nest, for example
// with(with(defaults(), "save", 7), "find", 11). An unknown name changes nothing.
KeyMap with(KeyMap km, const std::string& name, KeyCode code) {
    for (auto& [n, c] : km) {
        if (n == name) c = code;
    }
    return km;
}

// getline drops the final newline without adding an empty line, but blank lines inside still
// count. The tests index the result from zero.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Names are trimmed and case-insensitive ("  esc ", "f1"), and ESC is accepted only when allow_esc
// is set. F1 to F19 may carry leading zeros, so "F007" is FUNCTION_KEY_CODES[6]. F0, F20, inner
// spaces, trailing characters and "Ctrl+Space" are all rejected.
TEST(SpecialKeyNameTest, Tokens) {
    struct Case {
        std::string text;
        bool allow_esc;
        std::optional<KeyCode> want;
    } cases[] = {
        {"  esc ", true, 27}, {"Esc", false, std::nullopt}, {"ctrl_space", true, KEY_CTRL_SPACE},
        {"Ctrl+Space", true, std::nullopt}, {"CTRL SPACE", true, std::nullopt}, {"", true, std::nullopt},
        {"f1", true, 65568}, {"F19", true, 65586}, {"F007", true, FUNCTION_KEY_CODES[6]},
        {"F0", true, std::nullopt}, {"F20", true, std::nullopt}, {"F", true, std::nullopt},
        {"F 1", true, std::nullopt}, {"F1a", true, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_special_key_name(c.text, c.allow_esc), c.want) << c.text;
}

// Capture has to start before load_key_bindings runs so that its warnings are collected.
class KeyBindingsTest : public ConfigHomeTest {
protected:
    // Loads the bindings and returns what was written to standard error.
    std::string load(KeyMap& km) {
        CaptureStderr();
        km = load_key_bindings();
        return GetCapturedStderr();
    }
};

// The first start is silent and returns the plain defaults, and the file it writes matches
// compose_key_bindings_text byte for byte. Only the second read adds the special keys.
TEST_F(KeyBindingsTest, FirstStartWritesTheDefaultFile) {
    KeyMap km;
    EXPECT_EQ(load(km), "");
    EXPECT_EQ(km, defaults());
    std::string text = read_config("keys.conf");
    // Both the byte count and the line count pin the generated layout, so any change to
    // ACTION_TABLE or the comments must update these numbers and indices.
    EXPECT_EQ(text.size(), 1825u);
    EXPECT_TRUE(text.starts_with(DEFAULT_HEADER));
    EXPECT_TRUE(text.ends_with("# Mark/unmark selection anchor\nmark: Ctrl L\n\n"));
    auto lines = lines_of(text);
    ASSERT_EQ(lines.size(), 106u);
    EXPECT_EQ(lines[80], "zoom_in: Ctrl \\");
    EXPECT_EQ(lines[89], "zoom_reset2: Ctrl Alt \\");
    EXPECT_EQ(compose_key_bindings_text(), text);

    // Read back: the defaults plus the two special keys, silently.
    EXPECT_EQ(load(km), "");
    EXPECT_EQ(km, with_special(defaults()));
}

// The rules shown here: "=" also separates, but once a colon is present the name is everything
// before it. Action and key names are case-sensitive. Quotes are stripped but their contents are
// not trimmed, and a trailing "# mine" is part of the key. "[" lines are skipped silently. A bad
// key on a later line keeps the earlier value. An invalid action_key falls back to ESC without
// warning. Names are written in the warning with a backslash doubled and DEL shown as \x7f.
TEST_F(KeyBindingsTest, EntriesAndWarnings) {
    struct Case {
        std::string file;
        KeyMap want;
        std::string warnings;
    } cases[] = {
        {"", with_special(defaults()), ""},
        {"save = Ctrl+G\n", with_special(with(defaults(), "save", 7)), ""},
        {"save=Ctrl+S:\n", with_special(defaults()),
         "inkwren: keys.conf line 1: unknown action 'save=Ctrl+S', ignored\n"},
        {"\n# c\nsave: ctrl+s\n", with_special(defaults()),
         "inkwren: keys.conf line 3: unknown key 'ctrl+s' for action 'save', keeping default\n"},
        {"Save: Ctrl+S\r\nit's: x\n", with_special(defaults()),
         "inkwren: keys.conf line 1: unknown action 'Save', ignored\n"
         "inkwren: keys.conf line 2: unknown action \"it's\", ignored\n"},
        {"save: Ctrl S # mine\n", with_special(defaults()),
         "inkwren: keys.conf line 1: unknown key 'Ctrl S # mine' for action 'save', keeping default\n"},
        {"find: \"Ctrl+G\"\ncut: ' Ctrl+K'\n", with_special(with(defaults(), "find", 7)),
         "inkwren: keys.conf line 2: unknown key ' Ctrl+K' for action 'cut', keeping default\n"},
        {"[save: Ctrl+G\n", with_special(defaults()), ""},
        {"save: Ctrl+G\nsave: nonsense\n", with_special(with(defaults(), "save", 7)),
         "inkwren: keys.conf line 2: unknown key 'nonsense' for action 'save', keeping default\n"},
        {"save: Ctrl O\n", with_special(with(defaults(), "save", 15)),
         "inkwren: keys.conf conflict: 'save' and 'open' both mapped to the same key, 'save' wins\n"},
        {"open: Ctrl S\n", with_special(with(defaults(), "open", 19)),
         "inkwren: keys.conf conflict: 'save' and 'open' both mapped to the same key, 'save' wins\n"},
        {"save_as: Ctrl+Alt+S\nsave: Ctrl+Alt+O\n", with_special(with(defaults(), "save", KEY_CTRL_ALT_O)),
         "inkwren: keys.conf conflict: 'save' and 'insert_document' both mapped to the same key, 'save' wins\n"},
        // Only the Ctrl+Alt letters that a terminal's keys decode to can be bound.
        {"save_as: Ctrl+Alt+A\n", with_special(defaults()),
         "inkwren: keys.conf line 1: unknown key 'Ctrl+Alt+A' for action 'save_as', keeping default\n"},
        {"help_key: f5\naction_key: Ctrl+Q\n", with_special(defaults(), FUNCTION_KEY_CODES[4], 27), ""},
        {"help_key: ESC\naction_key: esc\n", with_special(defaults(), 27, 27), ""},
        {"bogus: \x01\t\xc2\xa0\n", with_special(defaults()),
         "inkwren: keys.conf line 1: unknown action 'bogus', ignored\n"},
        {"\xe2\x80\x83weird\xc2\x85: Ctrl+G\n", with_special(defaults()),
         "inkwren: keys.conf line 1: unknown action 'weird', ignored\n"},
        {"a\\b\x7f: x\n", with_special(defaults()), "inkwren: keys.conf line 1: unknown action 'a\\\\b\\x7f', ignored\n"},
    };
    // In a conflict, both entries keep the shared code and the named winner is the same whichever
    // line was edited. The last check proves an existing file is never rewritten.
    for (const auto& c : cases) {
        write_config("keys.conf", c.file);
        KeyMap km;
        EXPECT_EQ(load(km), c.warnings) << c.file;
        EXPECT_EQ(km, c.want) << c.file;
        EXPECT_EQ(read_config("keys.conf"), c.file);
    }
}

TEST_F(KeyBindingsTest, UnreadableFileKeepsWhatWasRead) {
    write_config("keys.conf", "save: Ctrl+G\nfind: Ctrl+K\nbad: \xff\nundo: Ctrl+R\n");
    KeyMap km;
    std::string err = load(km);
    EXPECT_EQ(km, with_special(with(with(defaults(), "save", 7), "find", 11)));
    EXPECT_TRUE(err.starts_with("inkwren: could not read keys.conf: ")) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);

    std::filesystem::remove(dir + "/keys.conf");
    // A directory where the file should be yields defaults plus special keys, and the warning ends
    // with the path.
    std::filesystem::create_directory(dir + "/keys.conf");
    err = load(km);
    EXPECT_EQ(km, with_special(defaults()));
    EXPECT_TRUE(err.starts_with("inkwren: could not read keys.conf: ")) << err;
    EXPECT_NE(err.find("keys.conf\n"), std::string::npos) << err;  // names the path
}

TEST_F(KeyBindingsTest, UnwritableDirectoryIsReported) {
    // A file named .config blocks the directory, so nothing can be written. The result is the
    // plain defaults and one warning.
    home.write(".config", "a file where the directory should be");
    KeyMap km;
    std::string err = load(km);
    EXPECT_EQ(km, defaults());
    EXPECT_TRUE(err.starts_with("inkwren: could not write keys.conf: ")) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

TEST_F(KeyBindingsTest, FailedWriteIsReportedAndKeepsTheLegacyFile) {
    write_config("keys.toml", "save = Ctrl+G\n");
    // The injected failure is reset straight after loading so later writes in the suite succeed.
    // The legacy save=Ctrl+G binding is not applied and keys.toml stays.
    set_atomic_write_failure_for_tests("No space left on device: keys.conf");
    KeyMap km;
    std::string err = load(km);
    set_atomic_write_failure_for_tests("");
    EXPECT_EQ(km, defaults());
    // Once from the migration, once from writing the default file.
    EXPECT_EQ(err, "inkwren: could not write keys.conf: No space left on device: keys.conf\n"
                   "inkwren: could not write keys.conf: No space left on device: keys.conf\n");
    EXPECT_EQ(read_config("keys.toml"), "save = Ctrl+G\n");
    EXPECT_FALSE(config_exists("keys.conf"));
}

TEST_F(KeyBindingsTest, LegacyFileIsMigratedKeepingEveryBinding) {
    write_config("keys.toml",
                 "# old\n[shortcuts]\nsave = \"Ctrl+O\"\nfind = 'Ctrl+G'\nundo = Ctrl Alt H\n"
                 "help_key = F2\nbold = nonsense\nnot_an_action = Ctrl+A\nredo: Ctrl+R\n");
    KeyMap km;
    std::string err = load(km);
    EXPECT_FALSE(config_exists("keys.toml"));
    auto lines = lines_of(read_config("keys.conf"));
    ASSERT_EQ(lines.size(), 106u);
    EXPECT_EQ(lines[20], "help_key: CTRL_SPACE");
    EXPECT_EQ(lines[35], "save: Ctrl O");
    EXPECT_EQ(lines[53], "find: Ctrl+G");  // no action has it by default: its key name
    EXPECT_EQ(lines[59], "undo: Ctrl Alt H");
    EXPECT_EQ(lines[44], "bold: Ctrl B");
    EXPECT_EQ(lines[62], "redo: Ctrl Alt Z");
    EXPECT_EQ(km, with_special(with(with(with(defaults(), "save", 15), "find", 7), "undo", KEY_CTRL_ALT_H)));
    EXPECT_EQ(err,
              "inkwren: keys.conf conflict: 'save' and 'open' both mapped to the same key, 'save' wins\n"
              "inkwren: keys.conf conflict: 'toggle_bars' and 'undo' both mapped to the same key, "
              "'toggle_bars' wins\n");
}

// Once keys.conf exists, keys.toml is neither read nor touched, and loading is silent.
TEST_F(KeyBindingsTest, LegacyFileLeftAloneWhenKeysFileExists) {
    write_config("keys.conf", "save: Ctrl+G\n");
    write_config("keys.toml", "save = Ctrl+O\n");
    KeyMap km;
    EXPECT_EQ(load(km), "");
    EXPECT_EQ(km, with_special(with(defaults(), "save", 7)));
    EXPECT_EQ(read_config("keys.toml"), "save = Ctrl+O\n");
}

TEST_F(KeyBindingsTest, NoHomeMeansNoFiles) {
    sys_overrides().env["HOME"] = std::nullopt;
    sys_overrides().passwd_home = [] { return std::optional<std::string>(); };
    // Paths must be recomputed after both home sources are removed, or the earlier home would
    // still be used.
    reload_config_paths();
    auto cwd = std::filesystem::current_path();
    // Running inside the temp home means any write to a relative path would land there. The
    // emptiness check after cwd is restored catches that.
    std::filesystem::current_path(home.path());
    KeyMap km;
    EXPECT_EQ(load(km), "");
    EXPECT_EQ(km, defaults());
    std::filesystem::current_path(cwd);
    EXPECT_TRUE(std::filesystem::is_empty(home.path()));
}

// While held, both load's warning and config_warning are buffered, and flushing prints them in
// order. After a flush the buffer is empty: the second flush prints nothing and new warnings go
// straight to stderr.
TEST_F(KeyBindingsTest, WarningsAreHeldUntilFlushed) {
    write_config("keys.conf", "nope: Ctrl+A\n");
    hold_config_warnings();
    KeyMap km;
    EXPECT_EQ(load(km), "");
    config_warning("second");
    CaptureStderr();
    flush_config_warnings();
    EXPECT_EQ(GetCapturedStderr(),
              "inkwren: keys.conf line 1: unknown action 'nope', ignored\ninkwren: second\n");
    CaptureStderr();
    flush_config_warnings();
    config_warning("direct");
    EXPECT_EQ(GetCapturedStderr(), "inkwren: direct\n");
}

}  // namespace
