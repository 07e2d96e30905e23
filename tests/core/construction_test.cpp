/*
 * Checks what an editor holds right after construction: its empty document and default state, the
 * command-mode key table, how a start-up path is opened, and how the settings and keys files under
 * the temporary HOME set the cursor code, the switches and the bound keys. Each test builds
 * editors through the fixture's make(), which drains leftover keys first. Results are read back
 * through the editor's fields or the fixture's line() and msg() helpers.
 */
#include "core/cursor_shape.h"
#include "editor_fixture.h"
#include "input/key_bindings.h"
#include "input/settings.h"
#include "tables/keycodes.h"

#include <filesystem>
#include <fstream>

namespace {

// Reads the settings file the editor keeps under the fixture's temporary HOME, so tests can see
// what the editor wrote there.
std::string settings_text(const TempHome& home) {
    return TempDir::read(home.path() + "/.config/inkwren/inkwren.conf");
}

// Creates the config folder first, because the stream does not create missing folders; the text
// replaces any earlier settings file as a whole.
void write_settings(const TempHome& home, const std::string& text) {
    std::filesystem::create_directories(home.path() + "/.config/inkwren");
    std::ofstream(home.path() + "/.config/inkwren/inkwren.conf") << text;
}

}  // namespace

// A new editor holds one empty line and one matching format row, so lines and fmt_lines start at
// the same length. The map cache starts dirty with -1 columns, so the first draw must rebuild it.
TEST_F(EditorTest, FreshEditorWithoutPath) {
    Editor& e = make();
    EXPECT_FALSE(e.filepath);
    EXPECT_EQ(e.lines, std::vector<Text>{Text()});
    EXPECT_EQ(e.fmt_lines.size(), 1u);
    EXPECT_TRUE(e.pagebreak_lines.empty());
    EXPECT_EQ(e.cx, 0);
    EXPECT_EQ(e.cy, 0);
    EXPECT_FALSE(e.modified);
    EXPECT_TRUE(e.message.empty());
    EXPECT_FALSE(e._sel_anchor);
    EXPECT_TRUE(e._undo_stack.empty());
    EXPECT_TRUE(e._map_dirty);
    EXPECT_EQ(e._map_cache_cols, -1);
    EXPECT_EQ(e._sep_prefix, std::vector<int>{0});
    EXPECT_EQ(e._key_help, KEY_CTRL_SPACE);
    EXPECT_EQ(e._key_action, 27);
    EXPECT_EQ(e._pending_main_ch, -1);
    EXPECT_FALSE(e._action_mode);
    EXPECT_EQ(screen.cursor_visibility(), 1);
    EXPECT_EQ(e._startup_font_size, FONT_SIZE_DEFAULT);
}

// Both cases of a letter reach the same name, and keys outside the table, such as '{' and 'Z',
// find nothing.
TEST_F(EditorTest, CommandModeTableHasFiftyEntries) {
    Editor& e = make();
    EXPECT_EQ(e.ACTION_MAP.size(), 50u);
    EXPECT_EQ(e.ACTION_MAP.at('t'), "typewriter");
    EXPECT_EQ(e.ACTION_MAP.at('T'), "typewriter");
    EXPECT_EQ(e.ACTION_MAP.at('?'), "about");
    EXPECT_EQ(e.ACTION_MAP.at('#'), "fold_chapter");
    EXPECT_EQ(e.ACTION_MAP.at('0'), "zoom_reset");
    EXPECT_FALSE(e.ACTION_MAP.count('{'));
    EXPECT_FALSE(e.ACTION_MAP.count('Z'));
}

// Covers four outcomes for a start-up path: an existing file read as plain text despite its
// upper-case .TXT, a missing file in an existing folder, a file that fails to load, and a folder.
TEST_F(EditorTest, StartDocumentByPath) {
    std::filesystem::create_directories(home.path() + "/drafts");
    home.write("notes.TXT", "first\nsecond\n");
    home.write("README", "plain words\n");

    Editor& a = make(home.file("notes.TXT"));
    EXPECT_EQ(a.lines, (std::vector<Text>{T("first"), T("second")}));
    EXPECT_EQ(msg(), "Opened: notes.TXT");
    EXPECT_TRUE(a._known_file);

    // A missing file is no error. The message names only the base name, the full path is kept, and
    // _known_file is set but records that the file does not exist yet.
    Editor& b = make(home.file("drafts/new.md"));
    EXPECT_EQ(msg(), "New file: new.md");
    EXPECT_EQ(b.lines, std::vector<Text>{Text()});
    EXPECT_EQ(*b.filepath, home.file("drafts/new.md"));
    ASSERT_TRUE(b._known_file);
    EXPECT_FALSE(b._known_file->exists);

    // A name without an extension is read as ODT, and plain text is no ODT.
    Editor& c = make(home.file("README"));
    // rfind from position 0 matches only at the start, so this checks the message prefix. A failed
    // load leaves the document empty and unmodified, with no _known_file.
    EXPECT_EQ(msg().rfind("Error opening file: ", 0), 0u) << msg();
    EXPECT_EQ(c.lines, std::vector<Text>{Text()});
    EXPECT_FALSE(c.modified);
    EXPECT_FALSE(c._known_file);

    Editor& d = make(home.path() + "/drafts");
    EXPECT_EQ(msg().rfind("Error opening file: ", 0), 0u) << msg();
    EXPECT_FALSE(d._known_file);

    // An empty path is stored as an empty filepath with no message, whereas make() with no
    // argument leaves filepath holding no value.
    Editor& e = make(std::string());
    EXPECT_TRUE(e.message.empty());
    EXPECT_EQ(*e.filepath, "");
}

// The file sets underline with blinking, so the cursor code comes out as 3. The missing
// hide_dotfiles entry is appended, while font_size: 20 is kept and applied.
TEST_F(EditorTest, SettingsAreCompletedOnceAndKeepOtherEntries) {
    write_settings(home, "cursor_type: underline\ncursor_blink: yes\ntypewriter: no\nfont_size: 20\n");
    make();
    std::string first = settings_text(home);
    EXPECT_NE(first.find("hide_dotfiles: yes"), std::string::npos) << first;
    EXPECT_NE(first.find("font_size: 20"), std::string::npos) << first;
    EXPECT_EQ(ed->font_size, 20);
    EXPECT_EQ(ed->_cursor_decscusr, 3);

    // The second editor finds every setting present, so it must leave the file alone: same text
    // and same modification time.
    auto stamp = std::filesystem::last_write_time(home.path() + "/.config/inkwren/inkwren.conf");
    make();
    EXPECT_EQ(settings_text(home), first);
    EXPECT_EQ(std::filesystem::last_write_time(home.path() + "/.config/inkwren/inkwren.conf"), stamp);
}

TEST_F(EditorTest, MissingSettingsFileIsWrittenWithDefaults) {
    Editor& e = make();
    std::string text = settings_text(home);
    for (const char* line : {"cursor_type: block", "cursor_blink: yes", "typewriter: no", "hide_dotfiles: yes"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
    EXPECT_EQ(e._cursor_decscusr, 1);
    EXPECT_FALSE(e._typewriter);
    EXPECT_TRUE(e._hide_dotfiles);
}

// Each row is a whole settings file with the values read from it. Cursor names ignore case, so Bar
// without blinking gives 6, and the unknown beam counts as block. Yes, true and a padded
// upper-case YES turn a switch on; no and 0 turn it off. The values on and off keep the default,
// so blinking and hide_dotfiles stay on and typewriter stays off.
TEST_F(EditorTest, SettingValuesAsRead) {
    struct Case {
        const char* file;
        int decscusr;
        bool typewriter;
        bool hide_dotfiles;
    } cases[] = {
        {"cursor_type: Bar\ncursor_blink: no\n", 6, false, true},
        {"cursor_type: beam\ncursor_blink: yes\n", 1, false, true},
        {"cursor_type: beam\ncursor_blink: no\n", 2, false, true},
        {"typewriter: on\nhide_dotfiles: off\ncursor_blink: off\n", 1, false, true},
        {"typewriter:  YES \nhide_dotfiles: no\n", 1, true, false},
        {"typewriter: true\nhide_dotfiles: 0\n", 1, true, false},
    };
    for (const Case& c : cases) {
        // Each row overwrites the whole file before the next editor is built, so no entry carries
        // over from the row before.
        write_settings(home, c.file);
        Editor& e = make();
        EXPECT_EQ(e._cursor_decscusr, c.decscusr) << c.file;
        EXPECT_EQ(e._typewriter, c.typewriter) << c.file;
        EXPECT_EQ(e._hide_dotfiles, c.hide_dotfiles) << c.file;
    }
}

// Codes go up in pairs by shape (block, underline, bar), with the odd code for blinking and the
// even code for steady; an unknown shape gives 1 here.
TEST(CursorShape, Codes) {
    EXPECT_EQ(cursor_decscusr("block", true), 1);
    EXPECT_EQ(cursor_decscusr("block", false), 2);
    EXPECT_EQ(cursor_decscusr("underline", true), 3);
    EXPECT_EQ(cursor_decscusr("underline", false), 4);
    EXPECT_EQ(cursor_decscusr("bar", true), 5);
    EXPECT_EQ(cursor_decscusr("bar", false), 6);
    EXPECT_EQ(cursor_decscusr(" bar", true), 1);  // blanks are not removed
    EXPECT_EQ(console_cursor_code("block", true), 6);
    EXPECT_EQ(console_cursor_code("underline", false), 18);
    EXPECT_EQ(console_cursor_code("bar", false), 18);
    EXPECT_EQ(console_cursor_code("beam", true), 6);
}

// Edits the default keys text before the editor reads it: italic now shares Ctrl B with bold, the
// command key moves to F2 and help moves to ESC.
TEST_F(EditorTest, KeysFileDecidesShortcutsAndSpecialKeys) {
    std::string text = compose_key_bindings_text();
    // An ASSERT inside the lambda leaves only the lambda, but the failure is still recorded, so a
    // default entry whose wording changed is reported here.
    auto replace = [&](const std::string& from, const std::string& to) {
        auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    replace("italic: Ctrl I", "italic: Ctrl B");  // bold and italic on one key
    replace("action_key: ESC", "action_key: F2");
    replace("help_key: CTRL_SPACE", "help_key: ESC");
    std::filesystem::create_directories(home.path() + "/.config/inkwren");
    std::ofstream(home.path() + "/.config/inkwren/keys.conf") << text;

    Editor& e = make();
    EXPECT_EQ(e._key_action, FUNCTION_KEY_CODES[1]);
    EXPECT_EQ(e._key_help, 27);
    set_lines({"ab"});
    // Key code 2 is Ctrl B, which is now bound to both bold and italic.
    e._route_key(2);
    EXPECT_EQ(e._cur_fmt, FMT_ITALIC);  // the later action in table order wins
    e._route_key(9);                    // Tab is bound to nothing now
    EXPECT_EQ(e._cur_fmt, FMT_ITALIC);
    // Neither key typed anything into the line.
    EXPECT_EQ(line(0), "ab");
    // ESC is no command key now: a lone ESC with no selection opens help,
    // whose title names the keys as keys.conf set them.
    for (int i = 0; i < 40; ++i) screen.push_key(-1);  // nothing follows the ESC
    screen.push_key('q');
    EXPECT_FALSE(e._pass_head(27));
    EXPECT_FALSE(e._action_mode);
    // The help title is built from the bindings read from keys.conf, so it shows ESC and F2.
    EXPECT_EQ(screen.row(0).rfind(" Inkwren help   ESC = this screen   F2 = command mode", 0), 0u) << screen.row(0);
}
