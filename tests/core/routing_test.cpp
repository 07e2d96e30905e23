/*
 * Tests for Editor::_route_key, which takes one key code and acts on it. It refuses editing keys
 * on a folded chapter heading, splits, joins and deletes on Enter, line feed, Backspace and
 * Delete, and keeps or drops the selection anchor and goal column on movement. Bound shortcuts are
 * checked after the fixed editing keys but before Enter, and unknown codes change nothing.
 * Plain-text file names refuse formatting keys, and typed bytes are put together into UTF-8
 * characters with a five-byte limit on broken input. Each test builds its editor with make() and
 * checks lines, cursor, anchor and message afterwards.
 */
#include "editor_fixture.h"
#include "tables/keycodes.h"

TEST_F(EditorTest, FoldedHeadingRefusesEditingKeysOnly) {
    const KeyCode editing[] = {'a', ' ', 13, 10, 127, 8, KEY_BACKSPACE, KEY_DC, 0xC3, 0xE2};
    for (KeyCode key : editing) {
        Editor& e = make();
        set_lines({"# One", "body", "# Two"});
        e._folded_chapters = {0};
        // The cursor sits inside the folded heading text, so any accepted key would change "#
        // One".
        e.cx = 3;
        e._route_key(key);
        EXPECT_EQ(line(0), "# One") << key;
        EXPECT_EQ(e.lines.size(), 3u) << key;
        EXPECT_EQ(e.message, MSG_CHAPTER_FOLDED) << key;
        EXPECT_TRUE(e._utf8_buf.empty()) << key;
    }
    // Movement and shortcuts pass the guard.
    Editor& e = make();
    set_lines({"# One", "body"});
    e._folded_chapters = {0};
    // Movement passes the guard: KEY_RIGHT moves to column 1, and Ctrl+L then sets the anchor at
    // (0, 1).
    e._route_key(KEY_RIGHT);
    EXPECT_EQ(e.cx, 1);
    e._route_key(12);  // Ctrl+L, mark
    EXPECT_EQ(e._sel_anchor, (Pos{0, 1}));
    // A hidden line inside the folded chapter is not guarded.
    e.cy = 1;
    e.cx = 0;
    // Only the folded heading line itself is guarded; the body line at index 1, hidden by the
    // fold, accepts typing.
    e._route_key('x');
    EXPECT_EQ(line(1), "xbody");
}

TEST_F(EditorTest, EnterLineFeedBackspaceDelete) {
    Editor& e = make();
    set_lines({"abcd"});
    e.cx = 2;
    e._route_key(13);
    EXPECT_EQ(e.lines, (std::vector<Text>{T("ab"), T("cd")}));
    e._route_key(127);
    EXPECT_EQ(line(0), "abcd");
    e._route_key(10);
    EXPECT_EQ(e.lines.size(), 2u);
    e._route_key(8);
    e._route_key(KEY_DC);
    EXPECT_EQ(line(0), "abd");
}

TEST_F(EditorTest, BackspaceAndDeleteWithAnAnchor) {
    Editor& e = make();
    set_lines({"abcdef"});
    // Delete with a real selection deletes it.
    e.cx = 4;
    e._sel_anchor = Pos{0, 1};
    // Anchor at column 1 and cursor at 4: Delete removes "bcd" and leaves "aef" with the cursor at
    // 1.
    e._route_key(KEY_DC);
    EXPECT_EQ(line(0), "aef");
    EXPECT_FALSE(e._sel_anchor);
    // Delete with the anchor on the cursor drops it and deletes one character.
    e._sel_anchor = Pos{0, e.cx};
    e._route_key(KEY_DC);
    EXPECT_EQ(line(0), "af");
    EXPECT_FALSE(e._sel_anchor);
    // Backspace never deletes a selection.
    set_lines({"abcdef"});
    e.cx = 4;
    e._sel_anchor = Pos{0, 1};
    // With the same anchor, Backspace deletes only the 'd' before column 4 and drops the anchor.
    e._route_key(127);
    EXPECT_EQ(line(0), "abcef");
    EXPECT_FALSE(e._sel_anchor);
}

// A typed letter drops the anchor and the goal column; a character typed as
// UTF-8 bytes forgets the goal column but leaves the anchor.
TEST_F(EditorTest, TypingOverAnAnchor) {
    Editor& e = make();
    set_lines({"abc"});
    e.cx = 2;
    e._sel_anchor = Pos{0, 0};
    e._preferred_col = 5;
    e._route_key('x');
    EXPECT_EQ(line(0), "abxc");
    EXPECT_FALSE(e._sel_anchor);
    EXPECT_FALSE(e._preferred_col);
    e._sel_anchor = Pos{0, 0};
    e._preferred_col = 5;
    // The lead byte alone inserts nothing; the following 0xA9 completes the character.
    e._route_key(0xC3);
    e._route_key(0xA9);
    EXPECT_EQ(line(0), "abx\u00e9c");
    EXPECT_EQ(e._sel_anchor, (Pos{0, 0}));
    EXPECT_FALSE(e._preferred_col);
}

TEST_F(EditorTest, MovementKeysAndTheGoalColumn) {
    struct Case {
        KeyCode key;
        bool goal_kept;
        bool starts_selection;
    } cases[] = {
        {KEY_UP, true, false},          {KEY_DOWN, true, false},         {KEY_PPAGE, true, false},
        {KEY_NPAGE, true, false},       {KEY_LEFT, false, false},        {KEY_RIGHT, false, false},
        {KEY_HOME, false, false},       {KEY_END, false, false},         {KEY_CTRL_LEFT, false, false},
        {KEY_CTRL_RIGHT, false, false}, {KEY_SHIFT_UP, true, true},      {KEY_SHIFT_DOWN, true, true},
        {KEY_SHIFT_LEFT, false, true},  {KEY_SHIFT_RIGHT, false, true},  {KEY_CTRL_SHIFT_LEFT, false, true},
        {KEY_CTRL_SHIFT_RIGHT, false, true},
    };
    for (const Case& c : cases) {
        Editor& e = make();
        set_lines({"one two three", "four five six", "seven"});
        e.cy = 1;
        e.cx = 5;
        e._preferred_col = 5;
        // Vertical moves, including the shifted ones, keep the goal column and horizontal ones
        // drop it; every shifted key sets the anchor at the start (1, 5) before moving.
        e._route_key(c.key);
        EXPECT_EQ(e._preferred_col.has_value(), c.goal_kept) << c.key;
        EXPECT_EQ(e._sel_anchor.has_value(), c.starts_selection) << c.key;
        if (c.starts_selection) {
            EXPECT_EQ(*e._sel_anchor, (Pos{1, 5}));
        }
        // Each key must move the cursor, so a key that did nothing cannot pass just by leaving the
        // state alone.
        EXPECT_FALSE(e.cy == 1 && e.cx == 5) << c.key << " did not move";
        EXPECT_EQ(e.lines.size(), 3u);
    }
}

TEST_F(EditorTest, AnAnchorIsExtendedByPlainMoves) {
    Editor& e = make();
    set_lines({"one two", "three"});
    e._route_key(12);  // mark
    e._route_key(KEY_RIGHT);
    e._route_key(KEY_CTRL_RIGHT);
    e._route_key(KEY_DOWN);
    // After Ctrl+L marks (0, 0), plain moves extend the selection and leave the anchor where it
    // is.
    EXPECT_EQ(e._sel_anchor, (Pos{0, 0}));
    EXPECT_EQ(e.cy, 1);
}

TEST_F(EditorTest, ShortcutsComeAfterFixedKeysAndBeforeEnter) {
    Editor& e = make();
    set_lines({"ab"});
    // Tab is Ctrl+I: italic, nothing typed.
    e._route_key(9);
    EXPECT_EQ(e._cur_fmt, FMT_ITALIC);
    EXPECT_EQ(line(0), "ab");
    // A binding of Ctrl+M replaces Enter; one of Ctrl+J or Ctrl+H never runs.
    e._km_rev[13] = "bold";
    e._km_rev[10] = "bold";
    e._km_rev[8] = "bold";
    // A binding on 13 runs bold in place of splitting the line, while the bindings on 10 and 8 are
    // never reached, since line feed and Backspace are handled first.
    e._route_key(13);
    EXPECT_EQ(e._cur_fmt, FMT_ITALIC | FMT_BOLD);
    EXPECT_EQ(e.lines.size(), 1u);
    e.cx = 1;
    e._route_key(10);
    EXPECT_EQ(e.lines.size(), 2u);
    e._route_key(8);
    EXPECT_EQ(e.lines.size(), 1u);
    EXPECT_EQ(e._cur_fmt, FMT_ITALIC | FMT_BOLD);
    // Italic bound elsewhere: Tab does nothing at all.
    e._km_rev.erase(9);
    // Once 9 is removed from the bindings, Tab neither formats nor types anything.
    e._route_key(9);
    EXPECT_EQ(line(0), "ab");
}

TEST_F(EditorTest, IgnoredKeys) {
    Editor& e = make();
    set_lines({"ab"});
    e.cx = 1;
    // None of these codes changes the text, cursor, message or modified flag.
    for (KeyCode key : {KEY_RESIZE, 7, -1, FUNCTION_KEY_CODES[4], KEY_CTRL_SPACE, 65800}) {
        e._route_key(key);
    }
    EXPECT_EQ(line(0), "ab");
    EXPECT_EQ(e.cx, 1);
    EXPECT_TRUE(e.message.empty());
    EXPECT_FALSE(e.modified);
}

TEST_F(EditorTest, ShortcutRouteDocumentJumpsKeepTheTypingFormat) {
    Editor& e = make();
    set_lines({"", "abc"});
    e.fmt_lines[1] = {FormatSpan{2, 3, FMT_BOLD}};
    e._sel_anchor = Pos{0, 0};
    e._preferred_col = 4;
    // Ctrl+Alt+E jumps to the end of the document at (1, 3); the typing format stays 0 even though
    // the cursor ends right after the bold span 2..3, and the anchor and goal column are kept.
    e._route_key(KEY_CTRL_ALT_E);
    EXPECT_EQ(e.cy, 1);
    EXPECT_EQ(e.cx, 3);
    EXPECT_EQ(e._cur_fmt, 0);
    EXPECT_EQ(e._sel_anchor, (Pos{0, 0}));
    EXPECT_EQ(e._preferred_col, 4);
    e._route_key(KEY_CTRL_ALT_B);
    EXPECT_EQ(e.cy, 0);
    EXPECT_EQ(e.cx, 0);
}

TEST_F(EditorTest, PlainTextRefusesBoldItalicAndPageBreak) {
    for (const char* name : {"NOTES.TXT", "a.Md", "x.FOUNTAIN"}) {
        for (KeyCode key : {2, 9, 16}) {
            Editor& e = make(home.file(name));
            set_lines({"ab"});
            e.cx = 1;
            e._sel_anchor = Pos{0, 0};
            screen.push_keys("q");  // closes the notice
            // For each of these names, whatever the case of its extension, keys 2, 9 and 16 only
            // show a notice that reads the queued 'q'. Format, anchor, page breaks and spans stay
            // unchanged, and the message is still the one from opening the new file.
            e._route_key(key);
            EXPECT_EQ(screen.pending_keys(), 0u);
            EXPECT_EQ(e._cur_fmt, 0);
            EXPECT_EQ(e._sel_anchor, (Pos{0, 0}));
            EXPECT_TRUE(e.pagebreak_lines.empty());
            EXPECT_TRUE(e.fmt_lines[0].empty());
            EXPECT_EQ(msg(), "New file: " + std::string(name));
        }
    }
}

TEST_F(EditorTest, TypedCharactersAndUtf8Assembly) {
    Editor& e = make();
    set_lines({""});
    e._sel_anchor = Pos{0, 0};
    e._route_key(0xC3);
    EXPECT_EQ(line(0), "");
    EXPECT_TRUE(e.message.empty());
    e._route_key(0xA9);
    EXPECT_EQ(line(0), "\u00e9");
    EXPECT_TRUE(e._sel_anchor);  // a UTF-8 character keeps the anchor
    e._route_key(0xE2);
    e._route_key(0x80);
    // The ASCII 'x' goes in at once while 0xE2 0x80 stay buffered, so the em dash completed by
    // 0x94 lands after it.
    e._route_key('x');  // ASCII goes in at once and drops the anchor
    EXPECT_FALSE(e._sel_anchor);
    e._route_key(0x94);
    EXPECT_EQ(line(0), "\u00e9x\u2014");
    EXPECT_TRUE(e.modified);
}

TEST_F(EditorTest, BrokenUtf8IsDroppedAfterFiveBytes) {
    Editor& e = make();
    set_lines({""});
    // A stray continuation byte first keeps the buffer from forming é, so all three bytes stay
    // buffered.
    for (KeyCode b : {0xA9, 0xC3, 0xA9}) e._route_key(b);
    EXPECT_EQ(e._utf8_buf.size(), 3u);
    e._route_key(0x80);
    e._route_key(0x80);
    // The two further bytes bring the buffer to five, and it is dropped whole, so the next C3 A9
    // inserts é as normal.
    EXPECT_TRUE(e._utf8_buf.empty());
    e._route_key(0xC3);
    e._route_key(0xA9);
    EXPECT_EQ(line(0), "\u00e9");
    for (KeyCode b : {0xC0, 0xAF}) e._route_key(b);  // overlong: refused
    EXPECT_EQ(line(0), "\u00e9");
}
