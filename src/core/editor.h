// The one object that holds the whole editing state. Its operations are
// implemented in the folder of the subsystem that owns them (src/edit defines
// the edits, src/layout the screen map, and so on).
#pragma once

#include "core/types.h"
#include "platform/fs.h"
#include "platform/screen.h"
#include "tables/unicode_table.h"

#include <csignal>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <termios.h>
#include <vector>

class TerminalFontCtrl;
class ConsoleFontCtrl;

// The leave request of the exit command. Deliberately not a std::exception:
// only run_editor catches it, and no handler for errors may swallow it.
struct ExitRequest {
    int status = 0;
};

constexpr int PAIR_BAR = 1;
constexpr int PAIR_PROMPT = 2;
constexpr int PAIR_HIGHLIGHT = 3;
constexpr int PAIR_RULE = 4;

constexpr size_t UNDO_CAPACITY = 200;

class Editor {
public:
    Editor(Screen* stdscr, std::optional<std::string> filepath);
    ~Editor();
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    // ---- Screen geometry and status message (src/core) ----
    int rows() const { return stdscr->rows(); }
    int cols() const { return stdscr->cols(); }
    int edit_rows() const;
    void _show_message(const Text& msg) { message = msg; }
    // end geometry

    // ---- Editor core: main loop, dispatch, exit (src/core) ----
    [[noreturn]] void run();
    // Once, when run starts: terminal attributes, signal handlers, key modes, cursor shape.
    void _prepare_terminal();
    // Start-up steps left until the first frame is drawn (see _finish_start_up).
    bool _terminfo_pending = false;
    bool _startup_font_pending = false;
    void _finish_start_up();
    // One pass of the main loop: resize, scroll, draw, take a key, handle it.
    void _pass();
    // Tells that the command of this pass ran out of memory (and so changed nothing).
    void _command_failed_for_memory() noexcept;
    KeyCode _take_key();
    // The head of the pass: ESC, byte 0, help key, command key, command mode.
    // Returns the key for the routing, or none when the head consumed it.
    std::optional<KeyCode> _pass_head(KeyCode key);
    void _apply_pending_resize();
    // The editor's frame at the current size: under a dialog, and after a
    // resize inside a key loop.
    void _draw_editor_frame();
    void _route_key(KeyCode key);
    void _route_utf8_byte(KeyCode key);
    // Run a command by name; false when the route does not know the name.
    bool _run_shared_command(const ActionName& name);
    bool _run_shortcut(const ActionName& name);
    void _dispatch_action(const ActionName& action_name);
    // Work that both routes share.
    bool _is_plain_text() const;
    void _toggle_format(FormatFlags bit);
    void _command_page_break();
    void _command_mark();
    void do_exit();
    // The start-up font and the terminal's own cursor shape, on every way out.
    void _give_back_terminal_looks();
    void _load_start_document();
    void _complete_settings();

    // end core

    // ---- Keyboard input and configuration (src/input) ----
    // Call right after getch gave 27: the key the following bytes spell, 27 for none.
    KeyCode _read_escape_seq();
    // Capability name -> bytes after ESC, from `infocmp` for $TERM (empty on any failure).
    static std::map<std::string, std::string> _parse_terminfo_sequences();
    // Adds the terminal's modified-arrow sequences to ESC_MAP; one report line per addition.
    static std::vector<std::string> _patch_esc_map_from_terminfo();
    // end input

    // ---- Text layout and screen map (src/layout) ----
    static std::vector<LineChunk> _chunks_for_line(const Text& line, int width);
    // The whole map, brought up to date. Bind it by const reference: a copy
    // costs a walk over every row of the document.
    const std::vector<ScreenRow>& _build_screen_map();
    // The next build starts over from the document: the rows, the kept chunks
    // and the word counts. For changes of the lines that nobody reported.
    void _invalidate_map();
    // The next build lays the rows out again from the chunks and word counts
    // it keeps. For changes of the folds, the page breaks or the bars, and
    // after edits already reported line by line.
    void _invalidate_rows();
    void _rebuild_sep_prefix();
    int _count_separators(const std::vector<ScreenRow>& sm, int from_sm_idx, int to_sm_idx) const;
    void _update_map_lines(int lo, int hi, int new_count);
    void _splice_sep_prefix(int flat_start, int remove_count, const std::vector<ScreenRow>& new_sm_slice);
    void _undo_update_map(const UndoSnapshot& snap, int lo, int old_len, int new_len);
    static int _logical_to_screen_row(int ly, int cx, const std::vector<ScreenRow>& screen_map);
    void _ensure_cursor_visible();
    void _place_cursor();
    // Width that lines are wrapped to: max(1, max(1, cols) - 2 * TEXT_MARGIN).
    int _text_width() const;
    // Whether a page-break rule is drawn above the row.
    bool _row_has_rule(const ScreenRow& row) const;
    // The characters a row shows (the fold label row of a folded heading included).
    Text _row_text(const ScreenRow& row) const;
    static Text _fold_row_text(const Text& heading, int width);
    bool _fold_safe_patch(int lo, int hi, int new_count) const;
    // The full build of the rows (the body of _build_screen_map).
    void _rebuild_rows();
    // Lines [lo, hi) became [lo, lo + new_count) and the rows wait for a full
    // build: only the word counts, the kept chunks and _sm_lines follow.
    void _lines_changed_unpatched(int lo, int hi, int new_count);
    std::vector<std::vector<LineChunk>> _recache_lines(int lo, int hi, int new_count, bool wrap);
    // Unfolded chunks of every line, kept while a chapter is folded: most
    // edits then rebuild the rows, and every edit re-wraps its own lines in
    // here (as it re-counts their words), so a rebuild copies the chunks and
    // wraps no line again. Given up by _invalidate_map and a change of width;
    // freed by the first build without folds, which still takes its rows
    // from them.
    std::vector<std::vector<LineChunk>> _wrap_cache;
    int _wrap_cache_width = -1;
    bool _wrap_cache_valid = false;
    // end layout

    // ---- Screen rendering (src/render) ----
    void draw();
    void _draw_text();
    void _draw_titlebar();
    void _draw_statusbar();
    static Text _key_name(KeyCode token);
    void do_toggle_bars();
    void do_typewriter_toggle();
    // Words of the whole document, kept per line and patched with the screen map.
    long long _word_count();
    void _words_replace(int lo, int hi, int new_count);
    std::vector<int> _line_words;
    long long _word_total = 0;
    bool _words_valid = false;
    // end render

    // ---- Editing, formatting spans and undo (src/edit) ----
    FormatFlags _fmt_at(int ly, int col) const;
    void _sync_cur_fmt();
    // A line's spans after an edit, built as new lists with the line's own
    // left as it is: an edit puts them in only once nothing else can fail.
    SpanList _fmt_with_inserted(int ly, int col, int n, FormatFlags fmt) const;
    SpanList _fmt_with_deleted(int ly, int col) const;
    std::pair<SpanList, SpanList> _fmt_split_line(int ly, int col) const;
    bool _has_formatting() const;
    static SpanList _merge_spans(const SpanList& spans);
    static SpanList _fmt_remove_range(const SpanList& fl, int a, int b);

    // Undo brackets of a keystroke: push before it changes anything,
    // finalize after.
    void _push_undo_chars(int ly, int col, int count);
    void _finalize_undo(int hi_new);
    std::tuple<int, int, int> _apply_snap(UndoSnapshot& snap, bool forward);
    void do_undo();
    void do_redo();

    // Edits.
    void insert_char(char32_t ch);
    void backspace();
    void delete_char();
    void insert_newline();
    void delete_line();
    void insert_pagebreak();
    void _delete_selection();
    void _apply_fmt_to_selection(FormatFlags toggle_bit);

    // An edit built aside: lines [lo, hi) become `lines` (with `fmt` and the
    // page-break marks `marks`, numbered in the new document), the cursor goes
    // to (cy, cx). _replace_range either carries it out whole, with its undo
    // record, or throws and changes nothing.
    // Fold marks follow their lines, also after the range's own are dropped,
    // or are all dropped; a mark whose line is no longer a heading goes.
    enum class FoldRule { follow, unfold_range, clear };
    struct RangeEdit {
        int lo = 0;
        int hi = 0;
        std::vector<Text> lines;
        std::vector<SpanList> fmt;
        std::vector<int> marks;
        int cy = 0;
        int cx = 0;
        FoldRule folds = FoldRule::follow;
        bool clear_selection = false;
        bool sync_fmt = false;
        // Shown when the edit is done; empty clears the message.
        Text message;
        // An edit that is two undo steps (a paste over a selection): the first
        // step ended with first_count lines at lo and the cursor at
        // first_cursor; `second` is the record of the second step with its
        // old side filled in.
        std::optional<UndoSnapshot> second;
        int first_count = 0;
        Pos first_cursor{0, 0};
        // Lines changed in place (Replace All): lines[i] and fmt[i] replace
        // line rows[i], every other line stays; lo and hi enclose the rows.
        std::vector<int> rows;
        // Spans changed alone (bold, italic): fmt replaces the spans of
        // [lo, hi), lines is empty, and the record holds the toggle instead.
        std::optional<FormatToggle> toggle;
    };
    void _replace_range(RangeEdit e);
    // Deleting the selected text, as such an edit.
    RangeEdit _selection_removed(const SelectionRange& range) const;
    // A record pushed by an edit that then failed comes off again.
    struct PendingRecord {
        Editor& ed;
        bool done = false;
        ~PendingRecord() {
            if (!done) ed._undo_stack.pop_back();
        }
    };
    // The stacks once an edit is complete: the oldest record beyond the
    // bound goes, and redo ends.
    void _close_push() noexcept;
    // Re-wraps lines [lo, lo + new_count) that replaced [lo, hi); a failure
    // only costs a full rebuild later.
    void _map_lines_changed(int lo, int hi, int new_count) noexcept;
    // The folded headings once lines [.., hi_old) became [.., hi_new), before
    // the marks that no longer name a heading are dropped (_folds_keep_headings).
    std::set<int> _folds_moved(int hi_old, int hi_new) const;
    void _folds_keep_headings() noexcept;
    void _undo_step(bool forward);
    // end edit

    // ---- Navigation, selection, find, chapters (src/navigate) ----
    // Selection: the anchor is the fixed end, the cursor the moving one.
    void _sel_clear();
    void _sel_start();
    std::optional<SelectionRange> _sel_range() const;
    void do_select_all();
    // Chapters: a heading is a line starting with "# ".
    std::optional<int> _find_chapter_header(int ly) const;
    std::optional<std::pair<int, int>> _chapter_body_range(int header_ly) const;
    bool _cursor_on_folded_chapter() const;
    void do_fold_chapter();
    void do_fold_all_chapters();
    // Movement; the main loop forgets the goal column before non-vertical moves.
    void move(KeyCode key);
    void _word_left();
    void _word_right();
    // Find and replace share search_term.
    void do_find();
    void _find_next(int start_row, int start_col);
    void _find_prev(int start_row, int start_col);
    void _find_found(int row, int col);
    void _find_navigate_loop();
    void do_replace();
    // end navigate

    // ---- Prompts, boxes, scrolling viewer (src/ui) ----
    // Each returns none when the user leaves with ESC.
    std::optional<Text> _prompt(const Text& prompt_str, const Text& prefill = Text(), bool blink = false);
    void _draw_prompt_bar(const Text& prompt_str, const Text& value, int pos, bool visible);
    // path: a path in the question that the box shortens in the middle
    // (elide_path) when the question is wider than the box, so that its end
    // stays in view.
    std::optional<Text> _mid_prompt(const Text& prompt_str, std::optional<int> max_chars = std::nullopt,
                                    std::optional<Text> allowed_chars = std::nullopt, TextPart path = {});
    // above: rows of a long question drawn before the row of its answer.
    void _draw_mid_box(int by, int bx, int bw, const Text& prompt_str, const Text& value, int pos,
                       const std::vector<Text>& above = {});
    void _mid_notice(const Text& msg);
    // Returns the key that closed the viewer.
    KeyCode _overlay_scroll(const Text& title_str, const std::vector<Text>& lines_in);
    // end ui

    // ---- File commands and file browser (src/files) ----
    void do_save();
    void do_save_as();
    // now: what stands at dest, looked at once for the whole save.
    bool _confirm_overwrite(const std::string& dest, const FileIdentity& now);
    void _save_to(const std::string& path);
    void do_open();
    void do_insert_document();
    std::optional<std::string> _file_browser(const Text& title_prefix = U"Open", bool allow_new_name = false);
    struct BrowserState;
    void _draw_file_browser(BrowserState& st, const Text& title_prefix, bool allow_new_name);
    // The browser's choice when something exists there; else a message and none.
    std::optional<std::string> _choose_existing_document(const Text& title, const Text& cancelled);
    // Tells in the status line of a rescue file left beside the document.
    void _report_rescue_file();
    // The last overwrite question was answered yes.
    bool _overwrite_confirmed = false;
    // The document's file (filepath) as it was when last read or written; none
    // when that is not known (a start file that could not be read). A save
    // over it asks first when it has changed since.
    std::optional<FileIdentity> _known_file;
    void _remember_file(const std::string& path, const FileIdentity& identity);
    // Content of the document's file that the model could not keep (LOST_*
    // kinds of formats/odt.h), with that of inserted files; none once the
    // document has been written. A save over an existing file asks before
    // it goes, judged on that file as it is at the time of the save.
    unsigned _lost_content = 0;
    // read_whole: target was read as a document for the question.
    bool _confirm_lost_content(const std::string& target, const FileIdentity& now, bool& read_whole);
    // The plain-text file the document was read from when its bytes were not
    // all UTF-8: the first save over it asks, since those bytes are replaced.
    std::optional<std::string> _non_utf8_file;
    // Asks a y/n question before a save; anything but y shows "Save cancelled.".
    // path: a path in it, as _mid_prompt takes it.
    bool _save_anyway(const Text& question, TextPart path = {});
    // end files

    // ---- Clipboard (src/clipboard) ----
    void do_copy();
    void do_cut();
    void do_paste();
    // The system clipboard through its programs: whether one took the text;
    // the text one delivered, or none.
    static bool _clipboard_copy(const Text& text);
    // Why a program's answer was not taken: more than one paste takes in, or
    // not all of it within the time.
    enum class PasteRefusal { none, too_large, too_slow };
    static std::optional<Text> _clipboard_paste(PasteRefusal* refusal = nullptr);
    // end clipboard

    // ---- Zoom (src/zoom) ----
    void font_increase();
    void font_decrease();
    void font_reset();
    void _persist_font();
    void _restore_startup_font();
    // end zoom

    // ---- Help, about, tutorial, character picker (src/help) ----
    void do_help();
    void do_about();
    void do_tutorial();
    // A read-only character reference: it inserts and changes nothing.
    void do_unicode_picker();
    // end help

    // ================= state =================
    Screen* stdscr;
    KeyMap _km;
    std::map<KeyCode, ActionName> _km_rev;
    std::optional<std::string> filepath;

    // The document.
    std::vector<Text> lines{Text()};
    std::vector<SpanList> fmt_lines{SpanList()};
    std::set<int> pagebreak_lines;
    FormatFlags _cur_fmt = 0;
    int cx = 0;
    int cy = 0;
    int scroll_y = 0;
    bool modified = false;
    Text message;
    Text search_term;
    KeyCode _pending_main_ch = -1;
    std::optional<int> _preferred_col;
    std::optional<Pos> _sel_anchor;
    int _bar_state = 0;
    std::deque<UndoSnapshot> _undo_stack;
    std::deque<UndoSnapshot> _redo_stack;

    // Fonts: exactly one controller is set; _on_console tells which.
    bool _on_console = false;
    std::unique_ptr<ConsoleFontCtrl> console_font_ctrl;
    std::unique_ptr<TerminalFontCtrl> font_ctrl;
    int font_size = 0;
    int _startup_console_font_idx = 0;
    int _startup_font_size = 0;

    // The screen map.
    std::vector<ScreenRow> _screen_map;
    int _map_cache_cols = -1;
    int _map_cache_nlines = -1;
    bool _map_dirty = true;
    std::vector<std::vector<LineChunk>> _sm_lines;
    std::vector<int> _sm_line_starts;
    std::vector<int> _sep_prefix{0};

    int _cursor_decscusr = 2;
    bool _typewriter = false;
    KeyCode _key_help = 0;
    KeyCode _key_action = 27;
    bool _hide_dotfiles = true;
    std::set<int> _folded_chapters;
    bool _action_mode = false;
    std::map<KeyCode, ActionName> ACTION_MAP;

    // Set by the main loop and its operations.
    std::optional<struct termios> _old_termios;
    std::optional<struct sigaction> _old_sigtstp;
    std::optional<struct sigaction> _old_sigwinch;
    std::string _utf8_buf;
    std::string _prompt_utf8_buf;
    KeyCode _prompt_pending_ch = -1;
    int _overlay_top = 0;
    std::string _fb_utf8_buf;

    // The only state a signal handler writes: the flag of the shared key read
    // (platform/key_reader.h), which every key loop sees.
    static volatile std::sig_atomic_t& _sigwinch_pending;

    // Class-level state: one copy per process, shared by every editor.
    // The rows of the character reference; never changes.
    static const std::vector<UnicodeTableRow> UNICODE_TABLE;
    static std::vector<Text> _internal_clipboard;
    static std::vector<SpanList> _internal_clipboard_fmt;
    static std::set<int> _internal_clipboard_pbl;
    // Bytes after ESC to key code; gains the terminal's own sequences once,
    // when the main loop starts, and is only read afterwards.
    static std::map<std::string, KeyCode> ESC_MAP;
    // end class-level
};
