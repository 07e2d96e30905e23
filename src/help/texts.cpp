// The about and tutorial texts, each kept as one block that reads the way it
// shows on screen, cut into lines when the program starts.
#include "help/texts.h"

#include "input/config_text.h"
#include "platform/utf8.h"

namespace {

// config_split_lines ends lines at LF, CR LF and a lone CR, and starts no line after a final line
// end. The block "\nA\n\n" thus becomes "", "A", "". Because each raw block opens with a line feed
// right after its delimiter, each list starts with an empty row.
std::vector<Text> lines_of(const char* block) { return config_split_lines(T(block)); }

// Every line ends in a line feed, the empty ones included.
constexpr const char* ABOUT_TEXT = R"TXT(
 ──── Press T for Tutorial

──── Inkwren ("No ribbons, no pop-ups, no cloud, no nonsense!")
is a minimalist, distraction-free OpenDocument text editor for the terminal, with a very small footprint.

It lives entirely inside your terminal: no graphical shell, no background services, no hidden drain on your machine's resources. Its memory footprint is very small. It is a text editor stripped down to its core, and that core is your writing.

Inkwren reads and writes the OpenDocument Text (.odt) format, the open standard of LibreOffice and the other serious office suites. An .odt document is a plain ZIP archive of readable XML, not a closed format that locks your words away. Inkwren also handles plain text: .txt, .md (Markdown) and .fountain (Fountain screenplay format) are written exactly as they are, so you edit the raw source, not a rendered view of it.

The editing model is simple: a cursor, lines of text and two character attributes, bold and italic. Bold and italic written by another program survive when Inkwren opens the document and saves it back.

──── What Inkwren does
- Opens, edits and saves .odt, .txt, .md and .fountain files (the plain-text formats are written as source, not rendered)
- Inserts another document at the cursor
- Bold and italic character formatting
- Soft word wrap that follows the width of your terminal
- Find, and find and replace across the whole document
- Undo and redo of the last 200 changes
- Typewriter mode: the cursor stays near the bottom while the text scrolls up, like paper feeding through a typewriter
- Zoom (the terminal's font size) without touching the document
- Hides the title and status bars for a clean full-screen view
- Works in kitty, foot, WezTerm, VTE terminals, xterm and on the Linux framebuffer console

──── What Inkwren does not do (by design)
- No mouse: your hands stay on the keyboard
- No tabs, split panes or plug-in system
- No auto-correct and no auto-save
- No network access, no telemetry, no update checks
- No ribbon, toolbar, sidebar, style gallery or format painter
- No mail merge, macro recorder, change tracking or review mode
- No hundreds of menu items that fragment your attention
- Just a cursor, your words and nothing in the way

──── Inkwren is for writers
and for anyone who wants to put words on a page without distraction, with the focused simplicity of a typewriter.

──── Inkwren is free to use
under a pay-what-you-want, value-for-value model. If you find it helpful, please pay what you want, so that it can go on. The README that comes with Inkwren tells more.

──── Feedback
Ideas, feature requests, problem reports or just a note are always welcome. The README that comes with Inkwren is the place to start; there is no e-mail support.


──── Happy writing!

)TXT";

// Lines stay within 65 characters, so that a 68-column screen shows each on one row.
constexpr const char* TUTORIAL_TEXT = R"TXT(
════════════════════════════════════════════════════════════
 INKWREN TUTORIAL
════════════════════════════════════════════════════════════

This tutorial walks you through Inkwren by example; each chapter
covers one area. Scroll with ↑ ↓ Page Up/Dn.


────────────────────────────────────────────────────────────
 1. GETTING STARTED — THE BASICS
────────────────────────────────────────────────────────────

Opening and saving
──────────────────
Start the editor with a file name on the command line:

    inkwren my-notes.odt

An existing file opens at once. A missing one becomes a new,
empty document under that name, ready to be saved. Started
without a name, the document is untitled.

Inside the editor, press the command key (ESC unless you have
changed it) and then O to open the file browser. ↑ ↓ move
through the list, Enter or → enter a folder, ← or Backspace
go up to the parent folder, and Enter on a file opens it.

ESC S saves the document. When it has no name yet, the editor
asks for a file name first.

ESC A saves under another name (Save As).

Typing and moving around
────────────────────────
Type and the text appears at the cursor; the arrow keys move
it. Home and End go to the start and the end of the current
line, Page Up and Page Down scroll through the document, ESC [
goes to the very first line and ESC ] to the last.

Backspace deletes the character before the cursor, Delete the
character at the cursor, and ESC L deletes the whole current
line.

Finding text
────────────
ESC F opens the Find prompt. Type a word and press Enter: the
cursor jumps to the first occurrence and the status bar shows

    Found 'word' at line 7  (← prev  → next)

While that message shows, → finds the next occurrence and ←
the previous one; any other key leaves find mode.

The search term is remembered and fills the prompt the next
time you search; one Backspace clears it.

ESC R replaces: it asks for the search term, then for the
replacement, and replaces every occurrence in the document
at once.

Undo and redo
─────────────
ESC U undoes the last change and ESC W redoes it. The undo
history holds the last 200 changes.

Quitting
────────
ESC Q quits. With unsaved changes the editor asks whether to
save them (y), discard them (n) or cancel (c).


────────────────────────────────────────────────────────────
 2. ADVANCED FUNCTIONS
────────────────────────────────────────────────────────────

Selecting text
──────────────
Hold Shift while pressing an arrow key to extend a selection
from the cursor: Shift ← / → one character at a time, Shift
↑ / ↓ line by line. The selected text shows highlighted.
ESC M cancels a selection.

ESC M also drops a selection anchor at the cursor. Move to the
other end with the arrow keys, or find the text where the
selection should end with ESC F, and everything in between is
selected. Press ESC M again to cancel.

ESC E selects the whole document, from its first character
to its last, ready to copy or format; ESC E again deselects
it.

Clipboard
─────────
With a selection active:
  ESC C  — copy to clipboard
  ESC X  — cut (copy and delete)
  ESC V  — paste at the cursor

Bold and italic
───────────────
ESC B switches bold on or off for the text you type from the
cursor on; ESC I does the same for italic. With a selection
active, the same keys give every selected character the
attribute, or take it away when all of them have it already.

Chapters and folding
────────────────────
A line that begins with "# " (hash, space) is a chapter
heading. For example:

    # Introduction
    This is the first paragraph of the introduction.
    It can be as long as you like.

    # Chapter One
    Chapter one begins here.

    # Chapter Two
    Another chapter begins here.

With the cursor on a chapter heading or anywhere inside the
chapter, ESC # folds it: the body lines disappear and only
the heading remains, shown as
    # Introduction ── Folded (ESC # to unfold)

ESC # again unfolds it. ESC * folds or unfolds all chapters
at once:

    # Introduction ── Folded (ESC # to unfold)
    # Chapter One  ── Folded (ESC # to unfold)
    # Chapter Two  ── Folded (ESC # to unfold)

Folded chapters are view-only: the editor keeps their hidden
contents from being edited by accident.

Inserting another document
──────────────────────────
ESC D opens the file browser in insert mode. The .odt, .txt,
.md or .fountain file you choose there is inserted at the
cursor.

Zoom (terminal font size)
─────────────────────────
ESC + makes the terminal font larger, ESC - smaller, and ESC 0
resets it to the default size. Only the view changes, never
the document.
(Zoom works in kitty and in xterm, whose font size it sets.)

Typewriter mode
───────────────
ESC T toggles typewriter mode. The cursor then stays near the
bottom of the screen and the text scrolls up as you type,
like paper feeding through a mechanical typewriter. Press
ESC T again to return to normal scrolling.

Hiding the title and status bars
────────────────────────────────
Press ESC H to cycle through bar visibility:
  both bars shown (default)
  title bar hidden
  both bars hidden (maximum writing space)
  status bar hidden only


────────────────────────────────────────────────────────────
 3. EXPERT FUNCTIONS
────────────────────────────────────────────────────────────

Page breaks (ODT only)
──────────────────────
ESC P inserts a page break at the cursor position. The break
is stored in the ODT file and honoured by LibreOffice and
other office suites when printing. The editor shows it as a
separator line:

    ─────────────────────────── Page Break ──

Page breaks, bold and italic are ODT-only features.
Pressing ESC P, ESC B or ESC I while editing a .txt, .md or
.fountain file shows an error message instead of applying
the formatting.

Configuration files
───────────────────
The editor keeps two plain-text configuration files, both
made on the first run:

    ~/.config/inkwren/inkwren.conf   — editor settings
    ~/.config/inkwren/keys.conf      — key bindings

Both use the same simple INI format:

    # This is a comment
    [section]
    setting: value

Change either file in any text editor; the change takes
effect the next time the editor starts.

Keyboard shortcuts — customising
────────────────────────────────
Every Ctrl-key shortcut can be remapped in keys.conf. The file
documents itself, with a comment above every action. For the
list of shortcuts, open the help screen with the help key
(Ctrl+Space unless you changed it).

The [special keys] section at the top of keys.conf sets the
two keys that drive command mode:
    [special keys]
    # Opens the help / shortcut reference screen.
    help_key: CTRL_SPACE

    # Activates single-letter command mode.
    action_key: ESC

Valid values for both: ESC  F1-F19  CTRL_SPACE

Cursor style
────────────
Edit ~/.config/inkwren/inkwren.conf to change the cursor:

    [display]
    cursor_type: bar
    cursor_blink: true

cursor_type is "block" (the default), "underline" or "bar";
cursor_blink is true (the default) or false.

Unicode character insertion
───────────────────────────
ESC K opens the Unicode character table, which you can browse
and search by name or code. Its title tells how your terminal
itself enters a character (usually Ctrl+Shift+U and the hex
code); the editor inserts nothing from the table.

Working with LibreOffice documents
───────────────────────────────────
ODT files created by LibreOffice open in the editor, and the
editor's ODT files open in LibreOffice. Bold and italic
survive in both directions. Richer formatting such as
headings, tables, images and colours is beyond this editor:
it neither shows nor edits it.


────────────────────────────────────────────────────────────
 4. WORKING WITH THE MARKDOWN FORMAT
────────────────────────────────────────────────────────────

Markdown (.md) files are plain text. The editor reads and
writes the raw Markdown source without rendering it, so what
you see is exactly what is in the file.

A Markdown document in Inkwren looks like this:

    # My Article

    This is the opening paragraph. It can run across
    multiple lines; Markdown collapses them when rendered.

    ## A subsection

    - First bullet point
    - Second bullet point
    - Third bullet point

    A paragraph with **bold** and *italic* words.

    > A blockquote is just a line starting with >.

Chapter folding works here too: lines that start with "# "
are chapter headings and fold with ESC #. Headings that start
with "##" or more hashes do not fold; only the top-level "# "
headings do.

Typical workflow
────────────────
1. Open or create a .md file:  inkwren article.md
2. Write the content in standard Markdown syntax.
3. Use "# " headings to divide the document into sections
   that fold and unfold while you write.
4. Save with ESC S. The file is plain UTF-8 text, ready for
   any Markdown processor, static site generator or version
   control system.

Tips
────
Enter continues a list whose lines begin with "- ". Every
other Markdown symbol you type yourself, so the file holds
exactly what you wrote.

ESC B and ESC I make ODT character formatting, not Markdown
asterisks. In Markdown, type the emphasis directly: **word**
for bold and *word* for italic.


────────────────────────────────────────────────────────────
 5. WORKING WITH THE FOUNTAIN FORMAT
────────────────────────────────────────────────────────────

Fountain is a plain-text format for screenplays. A Fountain
file reads well without any conversion, and other tools,
commercial and open-source, turn it into an industry-standard
screenplay PDF.

Inkwren edits .fountain files as raw text. A minimal
screenplay looks like this:

    Title: The Long Road
    Author: A. Writer
    Draft: First

    # ACT ONE

    ## The Village

    EXT. VILLAGE SQUARE - DAY

    A dusty square. A CART rolls past.

    NELL
    (looking around)
    Where did everyone go?

    She walks to the well and peers in.

    INT. TAVERN - NIGHT

    Dim candlelight. BRAM sits alone.

    BRAM
    I have been waiting for you.

Key Fountain conventions
────────────────────────
Title page: key-value pairs at the top, separated from the
body by an empty line.

Scene headings: a line in capitals starting with INT. or EXT.
(or INT/EXT, I/E), with no other markup.

Action: any paragraph that is not a heading, character or
dialogue.

Character cue: a name in capitals on a line of its own, right
above the dialogue. Parentheticals go on the next line, in
parentheses.

Dialogue: the lines after a character cue.

Sections: lines starting with # (one level) or ## (two
levels) are structural markers, not printed but useful for
navigation. Inkwren folds "# " sections with ESC #, so whole
acts collapse while you write.

Transitions: a line ending in TO:, for example
    CUT TO:

Notes: text in [[double brackets]] is a note and is not printed.

Typical workflow
────────────────
1. Create the file:  inkwren screenplay.fountain
2. Write the title-page key-value pairs, leave an empty line,
   then start the body.
3. Use "# ACT ONE", "# ACT TWO" and so on as top-level section
   markers, and fold them with ESC # to keep the overview while
   you write deep inside one act.
4. Save with ESC S.
5. Convert to PDF with a Fountain renderer of your choice.

Tips
────
Scene headings and character cues belong in capitals, as in
the example above.

A line that looks like a scene heading but is action is forced
to action by a leading full stop:
    .THIS IS NOT A SCENE HEADING

A character cue that is not in capitals is forced with an @:
    @MacKay


════════════════════════════════════════════════════════════
 End of tutorial. Press any key to return.
════════════════════════════════════════════════════════════

)TXT";

}  // namespace

// Shown by do_about as the overlay title. The T it names is checked there in either case, and that
// key opens the tutorial once the about screen closes.
const Text ABOUT_TITLE = U"About Inkwren (\u2191\u2193 PgUp PgDn to scroll   T = Tutorial)";
// The tutorial offers no follow-up key: do_tutorial ignores what _overlay_scroll returns.
const Text TUTORIAL_TITLE = U"Inkwren Tutorial (\u2191\u2193 PgUp PgDn to scroll)";

// Built during static initialization, from the constexpr block through lines_of. A static
// initializer in another file that reads these vectors has no guaranteed order relative to this
// one, so they are meant to be read from running code such as do_about. ABOUT_TEXT ends in "Happy
// writing!" followed by two line feeds, so the last rows are that line and one empty row; the
// second line feed starts no further row.
const std::vector<Text> ABOUT_LINES = lines_of(ABOUT_TEXT);
// The tutorial block opens with a line feed too, so its first row is empty, followed by the rule
// row.
const std::vector<Text> TUTORIAL_LINES = lines_of(TUTORIAL_TEXT);
