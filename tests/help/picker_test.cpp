/*
 * Tests the Unicode character picker in two layers: the plain functions picker_matches and
 * picker_hint, and the picker screen itself, driven through the fixture's fake screen by queued
 * keys. PickerTest::run sizes the screen, queues keys and calls do_unicode_picker, then checks
 * that every key was read. type queues filter text on the same editor ahead of run, so the text
 * reaches the picker before the closing key. Results are read back from screen rows, the footer
 * and the cursor.
 */
#include "core/editor_fixture.h"
#include "help/help.h"
#include "tables/keycodes.h"
#include "zoom/font_ctrl.h"

#include <filesystem>

namespace {

// Turns the matching table rows into their code strings in the order picker_matches returns them,
// so a case can compare whole lists at once.
std::vector<std::string> codes(const Text& filter) {
    std::vector<std::string> out;
    for (const UnicodeTableRow* r : picker_matches(Editor::UNICODE_TABLE, filter)) out.push_back(utf8_encode(r->code));
    return out;
}

class PickerTest : public EditorTest {
public:
    // Runs the picker on a screen of this size with these keys (the last closes it).
    Editor& run(int h, int w, const std::vector<int>& keys) {
        screen.resizeterm(h, w);
        Editor& e = editor();
        for (int k : keys) screen.push_key(k);
        e.do_unicode_picker();
        // The last queued key must be the one that closes the picker; a leftover key means the
        // picker closed early or stopped reading.
        EXPECT_EQ(screen.pending_keys(), 0u);
        return e;
    }
    // Reuses the editor already made, so a test can set it up or queue keys with type before
    // calling run; makes one only when none exists yet.
    Editor& editor() { return ed ? *ed : make(); }
    void type(const std::string& text) {
        editor();
        // Each byte is pushed as its own key, so a multi-byte UTF-8 string would reach the picker
        // as separate bytes.
        for (unsigned char c : text) screen.push_key(c);
    }
    std::string footer() const { return screen.row_trimmed(screen.rows() - 1); }
};

const std::string FOOTER = " Type to filter  ESC/Enter close";

}  // namespace

TEST(PickerMatches, ByNameOrCodeInTableOrder) {
    struct Case {
        const char32_t* filter;
        std::vector<std::string> want;
    } cases[] = {
        {U"pi", {"03C0", "03A0", "00B6", "204B"}},  // "pi (math)" repeats 03C0
        {U"math", {"03C0"}},
        {U"misc", {"2190"}},  // the later twin shows when the first does not match
        {U"left arrow", {"2190"}},
        {U"superscript", {"00B2", "00B3", "00B9", "2070", "2074", "2075", "2076", "2077", "2078", "2079"}},
        {U"00e9", {"00E9"}},
        {U"E ACUTE", {"00C9", "00E9", "0170", "0171"}},  // "double acute" too
        {U"zzz", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(codes(c.filter), c.want) << utf8_encode(Text(c.filter));
    // An empty filter matches every row of the table, and the whole table has 287 rows.
    EXPECT_EQ(codes(U"").size(), 287u);
    // Code matching ignores case, and a partial code like "00b" matches 15 rows.
    EXPECT_EQ(codes(U"00b"), codes(U"00B"));
    EXPECT_EQ(codes(U"00b").size(), 15u);
    // A filter can match part of a code, so "e9" finds 00E9 among other results.
    auto e9 = codes(U"e9");
    EXPECT_NE(std::find(e9.begin(), e9.end(), "00E9"), e9.end());
}

TEST(PickerHint, ByTerminalKind) {
    EXPECT_EQ(picker_hint("kitty"), U"Kitty opens its own picker with Ctrl+Shift+U");
    EXPECT_EQ(picker_hint("foot"), U"foot: press Ctrl+Shift+U, type the hex code, then Enter");
    EXPECT_EQ(picker_hint("xterm"), U"GTK: press Ctrl+Shift+U, type the hex code, then Enter");
    EXPECT_EQ(picker_hint("none"), U"press Ctrl+Shift+U, type the hex code, then Enter");
    EXPECT_EQ(picker_hint("wezterm"), U"press Ctrl+Shift+U, type the hex code, then Enter");
}

TEST_F(PickerTest, FirstFrameOfTheWholeTable) {
    make().font_ctrl.reset();  // the Linux console: no terminal font controller
    run(24, 80, {13});
    EXPECT_EQ(screen.row(0).rfind(" Unicode character table  —  press Ctrl+Shift+U, type the hex code, then Enter", 0), 0u);
    EXPECT_EQ(screen.cell(0, 79).attr, color_pair(PAIR_BAR));
    EXPECT_EQ(screen.row_trimmed(1), " Filter: _");
    EXPECT_EQ(screen.cell(1, 79).attr, color_pair(PAIR_PROMPT));
    EXPECT_EQ(screen.row_trimmed(2), "  À  00C0  A grave");
    EXPECT_EQ(screen.row_trimmed(21), "  Ó  00D3  O acute");
    EXPECT_EQ(screen.row_trimmed(22), "");
    // On 24 rows: the title is row 0, the filter row 1, entries 00C0 to 00D3 fill rows 2 to 21,
    // row 22 stays blank and the footer is row 23. The cursor sits at x 9, just after " Filter: ".
    EXPECT_EQ(footer(), FOOTER + "  ↓ PgDn   287 characters");
    EXPECT_EQ(screen.cursor_y(), 1);
    EXPECT_EQ(screen.cursor_x(), 9);
    EXPECT_EQ(screen.cursor_visibility(), 1);
}

TEST_F(PickerTest, ScrollKeys) {
    struct Case {
        std::vector<int> keys;
        std::string first_row;
        std::string arrows;
    } cases[] = {
        {{KEY_END}, "  №  2116  numero sign", "  ↑ PgUp"},  // top 267
        {{KEY_NPAGE}, "  Ô  00D4  O circumflex", "  ↑↓ PgUp PgDn"},  // top 20
        {{KEY_UP}, "  À  00C0  A grave", "  ↓ PgDn"},
        {{KEY_END, KEY_DOWN}, "  №  2116  numero sign", "  ↑ PgUp"},
        {{KEY_END, KEY_PPAGE, KEY_HOME}, "  À  00C0  A grave", "  ↓ PgDn"},
        {{KEY_DOWN, KEY_DOWN, 27, '[', 'A'}, "  Á  00C1  A acute", "  ↑↓ PgUp PgDn"},
        {{KEY_END, 'a', KEY_BACKSPACE}, "  À  00C0  A grave", "  ↓ PgDn"},  // typing goes back to the top
    };
    // Enter is added to close each case. With 20 entry rows, End sets the top to 287 - 20 = 267.
    // The raw ESC [ A sequence acts as Up, so two Downs and then one Up leave the top at 1, which
    // is A acute.
    for (const Case& c : cases) {
        std::vector<int> keys = c.keys;
        keys.push_back(13);
        run(24, 80, keys);
        EXPECT_EQ(screen.row_trimmed(2), c.first_row);
        EXPECT_EQ(footer(), FOOTER + c.arrows + "   287 characters");
    }
}

TEST_F(PickerTest, TypingFilters) {
    struct Case {
        std::string typed;
        std::vector<std::string> rows;
        std::string count;
    } cases[] = {
        {"00e9", {"  é  00E9  e acute"}, "1 match"},
        {"pix\x7f", {"  π  03C0  pi", "  Π  03A0  Pi", "  ¶  00B6  pilcrow / paragraph", "  ⁋  204B  reversed pilcrow"},
         "4 matches"},
        {"non-breaking s", {"  ·  00A0  non-breaking space"}, "1 match"},
        {"qqq", {"  (no matches)"}, "0 matches"},
    };
    for (const Case& c : cases) {
        type(c.typed);
        run(24, 80, {10});
        std::string filter = c.typed;
        // The trailing 0x7f deletes the character before it, so "pix\x7f" leaves the filter "pi",
        // and both bytes are dropped from the expected filter.
        if (!filter.empty() && filter.back() == '\x7f') filter.erase(filter.size() - 2);
        EXPECT_EQ(screen.row_trimmed(1), " Filter: " + filter + "_");
        for (size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(screen.row_trimmed(2 + i), c.rows[i]) << c.typed;
        EXPECT_EQ(screen.row_trimmed(2 + c.rows.size()), "");
        // When every match fits on screen the footer shows no scroll arrows, and a count of one
        // uses the singular "match".
        EXPECT_EQ(footer(), FOOTER + "   " + c.count);
        EXPECT_EQ(screen.cursor_x(), 9 + static_cast<int>(filter.size()));
    }
}

// Keys that are no printable ASCII do nothing; ESC with a letter closes; a
// CSI-u character is typed.
TEST_F(PickerTest, KeysOutsidePrintableAscii) {
    // The CSI-u sequence carries decimal 101, the code of 'e', which is how the filter ends up as
    // "e". The two high bytes, the function key and Ctrl-Left add nothing, and ESC followed by x
    // closes the picker.
    run(24, 80, {0xC3, 0xA9, FUNCTION_KEY_CODES[0], KEY_CTRL_LEFT, 27, '[', '1', '0', '1', 'u', -1, 27, 'x'});
    EXPECT_EQ(screen.row_trimmed(1), " Filter: e_");
}

TEST_F(PickerTest, LeavesTheEditorAsItWas) {
    Editor& e = make();
    set_lines({"alpha", "beta"});
    e.cy = 1;
    e.cx = 2;
    e._sel_anchor = Pos{0, 1};
    e.message = T("kept");
    e.modified = true;
    e._cur_fmt = FMT_BOLD;
    auto undo_before = e._undo_stack.size();
    type("arrow");
    run(24, 80, {KEY_DOWN, 13});
    EXPECT_EQ(line(0), "alpha");
    EXPECT_EQ(line(1), "beta");
    EXPECT_EQ(e.cy, 1);
    EXPECT_EQ(e.cx, 2);
    EXPECT_EQ(e._sel_anchor, (Pos{0, 1}));
    EXPECT_EQ(msg(), "kept");
    EXPECT_TRUE(e.modified);
    EXPECT_EQ(e._cur_fmt, FMT_BOLD);
    EXPECT_EQ(e._undo_stack.size(), undo_before);
    // No settings or key file written beyond what the start-up wrote.
    auto count = [&] {
        int n = 0;
        for (auto& p : std::filesystem::recursive_directory_iterator(home.path())) n += p.is_regular_file();
        return n;
    };
    int before = count();
    run(24, 80, {'a', 27, -1});
    EXPECT_EQ(count(), before);
}

TEST_F(PickerTest, TinyScreens) {
    // Among these sizes, 1x1 and 24x1 leave no room for an entry row; the cursor must still stay
    // inside the width.
    const std::pair<int, int> sizes[] = {{1, 1}, {1, 80}, {2, 5}, {3, 3}, {4, 40}, {5, 12}, {24, 1}};
    for (auto [h, w] : sizes) {
        SCOPED_TRACE(std::to_string(h) + "x" + std::to_string(w));
        type("a");
        run(h, w, {KEY_DOWN, KEY_NPAGE, KEY_END, KEY_BACKSPACE, 'z', 'z', 'z', 13});
        EXPECT_LE(screen.cursor_x(), w - 1);
        EXPECT_GE(screen.cursor_x(), 0);
    }
    // Height 5: one entry row, the footer under it.
    type("superscript");
    // Down moves the one visible entry from 00B2 to the second superscript, 00B3.
    run(5, 80, {KEY_DOWN, 13});
    EXPECT_EQ(screen.row_trimmed(2), "  ³  00B3  superscript 3");
    EXPECT_EQ(footer(), FOOTER + "  ↑↓ PgUp PgDn   10 matches");
    // Narrow: the title and the footer are cut at the width.
    run(10, 20, {13});
    EXPECT_EQ(screen.row(0), " Unicode character t");
    EXPECT_EQ(screen.row(9), " Type to filter  ESC");
}

TEST_F(PickerTest, ResizeRedrawsAtTheNewSize) {
    Editor& e = make();
    // The pending resize makes the picker draw at the OS size of 12x50 instead of the 24x80 set by
    // run. Entries then fill rows 2 to 9, so row 9 shows 00C7, and the footer is cut at 50
    // columns.
    screen.set_os_size(12, 50);
    Editor::_sigwinch_pending = 1;
    run(24, 80, {13});
    EXPECT_EQ(screen.rows(), 12);
    EXPECT_EQ(footer(), FOOTER + "  ↓ PgDn   287 cha");  // cut at 50
    EXPECT_EQ(screen.row_trimmed(9), "  Ç  00C7  C cedilla");
    (void)e;
}
