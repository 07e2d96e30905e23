/*
 * Runs Editor::_dispatch_action by name and judges each command by the state or message it leaves
 * behind. One table runs every command-mode name against the same three-line document, answers any
 * prompt with scripted keys and requires every key to be used. The other tests cover unknown
 * names, bold and italic with and without a selection, page breaks, the mark, refusals in
 * plain-text files, and an anchor far outside the document.
 */
#include "editor_fixture.h"

#include "tables/keycodes.h"

#include <functional>

// Every command-mode name reaches its command; checked by what it leaves behind.
TEST_F(EditorTest, DispatchEveryCommandModeName) {
    struct Case {
        const char* name;
        std::string keys;  // answers for a prompt or notice the command opens
        // The check receives the test as well as the editor, so it can read messages and screen
        // rows through the fixture.
        std::function<void(EditorTest&, Editor&)> check;
    };
    auto message_is = [](std::string text) {
        return [text](EditorTest& t, Editor&) { EXPECT_EQ(t.msg(), text); };
    };
    // A reference screen was drawn and left no message behind.
    auto title_is = [](std::string start) {
        return [start](EditorTest& t, Editor&) {
            EXPECT_EQ(t.screen.row(0).rfind(start, 0), 0u) << t.screen.row(0);
            EXPECT_EQ(t.msg(), "");
        };
    };
    const Case cases[] = {
        {"about", "q", title_is(" About Inkwren")},
        {"typewriter", "", [](EditorTest& t, Editor& e) {
             EXPECT_TRUE(e._typewriter);
             EXPECT_EQ(t.msg(), "Typewriter mode ON");
         }},
        // Each file command ends at its first question when ESC answers it.
        {"open", "\x1b", message_is("Open cancelled.")},
        {"insert_document", "\x1b", message_is("Insert cancelled.")},
        {"save", "\x1b", message_is("Save cancelled.")},
        {"save_as", "\x1b", message_is("Save As cancelled.")},
        {"undo", "", message_is("Nothing to undo.")},
        {"redo", "", message_is("Nothing to redo.")},
        {"delete_line", "", [](EditorTest& t, Editor& e) {
             // Deleting the middle line leaves two lines, so '# Two' moves up to index 1.
             EXPECT_EQ(e.lines.size(), 2u);
             EXPECT_EQ(t.line(1), "# Two");
         }},
        {"find", "\x1b", message_is("Find cancelled.")},
        {"replace", "\x1b", message_is("Replace cancelled.")},
        {"special_char", "\r", title_is(" Unicode character table")},
        {"bold", "", [](EditorTest& t, Editor& e) {
             EXPECT_EQ(e._cur_fmt, FMT_BOLD);
             EXPECT_EQ(t.msg(), "Bold on");
         }},
        {"italic", "", [](EditorTest& t, Editor& e) {
             EXPECT_EQ(e._cur_fmt, FMT_ITALIC);
             EXPECT_EQ(t.msg(), "Italic on");
         }},
        {"page_break", "", [](EditorTest&, Editor& e) { EXPECT_FALSE(e.pagebreak_lines.empty()); }},
        {"select_all", "", message_is("All selected.")},
        {"mark", "", [](EditorTest& t, Editor& e) {
             // The anchor lands on the cursor position that the loop set.
             EXPECT_EQ(e._sel_anchor, (Pos{1, 2}));
             EXPECT_EQ(t.msg(), utf8_encode(MSG_ANCHOR_SET));
         }},
        {"copy", "", message_is("Nothing selected.")},
        {"cut", "", message_is("Nothing selected.")},
        {"paste", "", message_is("Clipboard is empty.")},
        {"doc_begin", "", [](EditorTest&, Editor& e) {
             EXPECT_EQ(e.cy, 0);
             EXPECT_EQ(e.cx, 0);
             EXPECT_EQ(e._cur_fmt, FMT_ITALIC);  // the first character is italic
         }},
        {"doc_end", "", [](EditorTest&, Editor& e) {
             EXPECT_EQ(e.cy, 2);
             EXPECT_EQ(e.cx, 5);
             EXPECT_EQ(e._cur_fmt, FMT_BOLD);  // the last character is bold
         }},
        // This terminal cannot zoom: a notice, closed by one key, and the size moved.
        {"zoom_in", "x", [](EditorTest&, Editor& e) { EXPECT_EQ(e.font_size, 16); }},
        {"zoom_out", "x", [](EditorTest&, Editor& e) { EXPECT_EQ(e.font_size, 12); }},
        {"zoom_reset", "x", [](EditorTest&, Editor& e) { EXPECT_EQ(e.font_size, 14); }},
        {"toggle_bars", "", [](EditorTest&, Editor& e) { EXPECT_EQ(e._bar_state, 1); }},
        {"fold_chapter", "", [](EditorTest&, Editor& e) { EXPECT_EQ(e._folded_chapters, std::set<int>{0}); }},
        {"fold_all_chapters", "", [](EditorTest&, Editor& e) {
             EXPECT_EQ(e._folded_chapters, (std::set<int>{0, 2}));
         }},
        {"exit", "", [](EditorTest&, Editor&) {}},
    };
    // The count makes the test fail when a case is added or dropped without this number being
    // changed.
    EXPECT_EQ(std::size(cases), 29u);
    // No clipboard program of this machine answers the paste.
    struct NoPrograms {
        // Points PATH at the empty temporary HOME for the whole loop. The destructor removes the
        // override when the test body ends, even after a failed check.
        explicit NoPrograms(const std::string& empty_dir) { sys_overrides().env["PATH"] = empty_dir; }
        ~NoPrograms() { sys_overrides().env.erase("PATH"); }
    } no_programs(home.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor& e = make();
        set_lines({"# One", "body", "# Two"});
        e.fmt_lines[0] = {FormatSpan{0, 1, FMT_ITALIC}};
        e.fmt_lines[2] = {FormatSpan{4, 5, FMT_BOLD}};
        e.cy = 1;
        e.cx = 2;
        screen.push_keys(c.keys);
        // exit leaves by throwing ExitRequest after registering the clear hook once, so it gets no
        // check and no pending-key count.
        if (std::string(c.name) == "exit") {
            EXPECT_THROW(e._dispatch_action(c.name), ExitRequest);
            EXPECT_EQ(clear_hook_registrations(), 1);
            continue;
        }
        e._dispatch_action(c.name);
        c.check(*this, e);
        // Each command must use exactly the keys given for it; a key left over means a prompt
        // ended early or never opened.
        EXPECT_EQ(screen.pending_keys(), 0u);
    }
}

// Names must match exactly. Other case, a suffix, an empty name and an internal-looking name run
// nothing: no format is set, no message appears and the text is unchanged.
TEST_F(EditorTest, DispatchIgnoresUnknownNames) {
    Editor& e = make();
    set_lines({"abc"});
    for (const char* name : {"Bold", "BOLD", "redo_compat", "zoom_reset2", "", "_help_key"}) {
        e._dispatch_action(name);
    }
    EXPECT_EQ(e._cur_fmt, 0);
    EXPECT_TRUE(e.message.empty());
    EXPECT_EQ(line(0), "abc");
}

// Without a selection, a toggle flips only its own bit in the typing format. From 3, italic off
// leaves 1, and bold off then gives 0, so bold holds the 1 bit and italic the 2 bit.
TEST_F(EditorTest, FormatToggleWithoutSelection) {
    Editor& e = make();
    set_lines({"abc"});
    e._dispatch_action("bold");
    e._dispatch_action("bold");
    EXPECT_EQ(e._cur_fmt, 0);
    EXPECT_EQ(msg(), "Bold off");
    e._cur_fmt = 3;
    e._dispatch_action("italic");
    EXPECT_EQ(e._cur_fmt, 1);
    EXPECT_EQ(msg(), "Italic off");
    // An anchor on the cursor is no selection: the typing format flips, the anchor stays.
    e._sel_anchor = Pos{0, 0};
    e._dispatch_action("bold");
    EXPECT_EQ(e._cur_fmt, 0);
    EXPECT_EQ(e._sel_anchor, (Pos{0, 0}));
}

// An anchor at column 1 and a cursor at column 4 select [1, 4), which gets one bold span, while
// the typing format stays 0.
TEST_F(EditorTest, FormatToggleOnASelection) {
    Editor& e = make();
    set_lines({"abcdef"});
    e._sel_anchor = Pos{0, 1};
    e.cx = 4;
    e._dispatch_action("bold");
    EXPECT_EQ(e._cur_fmt, 0);
    ASSERT_EQ(e.fmt_lines[0].size(), 1u);
    EXPECT_EQ(e.fmt_lines[0][0], (FormatSpan{1, 4, FMT_BOLD}));
    EXPECT_EQ(msg(), "Bold on on selection");
}

TEST_F(EditorTest, PageBreakDropsTheAnchorAndGoalColumn) {
    Editor& e = make();
    set_lines({"abc", "def"});
    e.cy = 1;
    e._sel_anchor = Pos{0, 1};
    e._preferred_col = 3;
    e._dispatch_action("page_break");
    EXPECT_FALSE(e._sel_anchor);
    EXPECT_FALSE(e._preferred_col);
    EXPECT_EQ(e.pagebreak_lines, std::set<int>{1});
}

// A second mark, with the anchor already set, clears the anchor instead of moving it.
TEST_F(EditorTest, MarkTwice) {
    Editor& e = make();
    e._dispatch_action("mark");
    EXPECT_EQ(e.message, MSG_ANCHOR_SET);
    e._dispatch_action("mark");
    EXPECT_FALSE(e._sel_anchor);
    EXPECT_EQ(msg(), "Selection cleared");
}

// A .txt document refuses a page break with a notice, closed here by x, and adds no break.
TEST_F(EditorTest, PlainTextRefusalThroughCommandMode) {
    Editor& e = make(home.file("chapter.txt"));
    set_lines({"abc"});
    screen.push_keys("x");
    e._dispatch_action("page_break");
    EXPECT_TRUE(e.pagebreak_lines.empty());
    EXPECT_EQ(screen.pending_keys(), 0u);
    // Not plain text: a double extension ending in .odt, a dotted folder, a hidden name.
    for (const char* name : {"chapter.txt.odt", "notes.md/report", ".txt"}) {
        Editor& f = make(home.file(name));
        f._dispatch_action("bold");
        // Bold is applied, which a plain-text document would refuse.
        EXPECT_EQ(f._cur_fmt, FMT_BOLD) << name;
    }
}

TEST_F(EditorTest, AnchorOutsideTheDocumentNeverCrashesACommand) {
    const char* names[] = {"bold", "italic", "page_break", "mark", "delete_line", "select_all",
                           "doc_begin", "doc_end", "undo", "copy", "cut", "paste"};
    for (const char* name : names) {
        Editor& e = make();
        set_lines({"abc", "de"});
        e.cy = 1;
        e.cx = 1;
        e._sel_anchor = Pos{7, 40};
        EXPECT_NO_THROW(e._dispatch_action(name)) << name;
        EXPECT_FALSE(e.lines.empty());
        for (KeyCode key : {KEY_DC, 127, int('x'), 0xC3, 0xA9}) EXPECT_NO_THROW(e._route_key(key));
    }
}
