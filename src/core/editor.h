// The one object that holds the whole editing state. Its operations are
// implemented in the folder of the subsystem that owns them (src/edit defines
// the edits, src/layout the screen map, and so on).
#pragma once

#include "core/types.h"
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
    // end core

    // ---- Keyboard input and configuration (src/input) ----
    // end input

    // ---- Text layout and screen map (src/layout) ----
    void _invalidate_map();
    void _update_map_lines(int lo, int hi, int new_count);
    void _undo_update_map(const UndoSnapshot& snap, int lo, int old_len, int new_len);
    // end layout

    // ---- Screen rendering (src/render) ----
    // end render

    // ---- Editing, formatting spans and undo (src/edit) ----
    // end edit

    // ---- Navigation, selection, find, chapters (src/navigate) ----
    // end navigate

    // ---- Prompts, boxes, scrolling viewer (src/ui) ----
    // end ui

    // ---- File commands and file browser (src/files) ----
    // end files

    // ---- Clipboard (src/clipboard) ----
    // end clipboard

    // ---- Zoom (src/zoom) ----
    // end zoom

    // ---- Help, about, tutorial, character picker (src/help) ----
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

    // The only state a signal handler writes.
    static volatile std::sig_atomic_t _sigwinch_pending;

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
