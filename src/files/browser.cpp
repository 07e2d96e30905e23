// The full-screen file browser: a list of directories and documents, and in
// save mode a filename row.
#include "core/editor.h"
#include "core/ascii.h"
#include "core/whitespace.h"
#include "files/paths.h"
#include "platform/key_reader.h"
#include "platform/utf8.h"
#include "layout/cells.h"
#include "tables/keycodes.h"

#include <unistd.h>

#include <algorithm>
#include <cwctype>

// Holds one browser session, created by _file_browser and handed to the draw method each frame.
// sel_idx indexes entries and stays within 0..size-1 while entries is non-empty; scroll_top is the
// first entry shown and is adjusted only by the draw.
struct Editor::BrowserState {
    std::string cur_dir;
    std::vector<BrowserEntry> entries;
    int scroll_top = 0;
    int sel_idx = 0;
    std::string type_ahead;  // printable ASCII only, lower case
    Text fname_chars;
    // The file name as the file system gives it, while the field still shows
    // the name taken from the list: names need not be valid UTF-8.
    std::string fname_raw;
    // A code-point index into fname_chars, from 0 to its size.
    int fname_cursor = 0;
    bool focus_fname = false;
};

// Each call redraws the whole screen from st: the title bar on row 0, entries from row 1, the
// filename row at H-2 in save mode, and the footer at H-1. It also moves st.scroll_top so the
// selection is visible.
void Editor::_draw_file_browser(BrowserState& st, const Text& title_prefix, bool allow_new_name) {
    stdscr->erase();
    const int H = rows();
    const int W = cols();
    // Rows left for the list after the title, the footer and, in save mode, the filename row: for
    // example H = 24 in save mode gives 21 rows, 1 to 21.
    const int L = allow_new_name ? H - 3 : H - 2;

    stdscr->attron(color_pair(PAIR_BAR));
    stdscr->addstr(0, 0, fit_cells(U" " + title_prefix + U": " + utf8_decode_replace(st.cur_dir), W));
    stdscr->attroff(color_pair(PAIR_BAR));

    if (st.entries.empty()) {
        stdscr->addstr(1, 2, U"(no .odt/.txt/.md/.fountain files or subdirectories here)");
    } else {
        // The top follows the selection: with L = 21, top 0 and selection 30, the top becomes 10
        // so the selection sits on the last row.
        if (st.sel_idx < st.scroll_top) {
            st.scroll_top = st.sel_idx;
        } else if (st.sel_idx >= st.scroll_top + L) {
            st.scroll_top = st.sel_idx - L + 1;
        }
        if (st.scroll_top < 0) st.scroll_top = 0;
        // The name column gets the width minus 30 cells for size and date, but at least 10: 80
        // columns give 50.
        const int N = std::max(10, W - 30);
        for (int i = 0; i < L; ++i) {
            int k = st.scroll_top + i;
            if (k >= static_cast<int>(st.entries.size())) break;
            const BrowserEntry& e = st.entries[static_cast<size_t>(k)];
            Text label = utf8_decode_replace(e.name);
            if (e.is_dir) label += U"/";
            // Names are drawn by the same cell rules as the text: a control
            // character or a direction override in a name can never reach the
            // terminal or shift the columns after it.
            if (text_cells(label) > N) label = fit_cells(label, N - 1) + U"…";
            label = fit_cells(label, N);
            Text size = utf8_decode_replace(e.size_text);
            // The size is right-aligned in 7 code points: "12.3K" becomes "  12.3K".
            if (size.size() < 7) size = Text(7 - size.size(), U' ') + size;
            Text row = U"  " + label + U"  " + size + U"  " + utf8_decode_replace(e.date_text);
            // The '>' marks the selected row even where colours do not show.
            Text line = (k == st.sel_idx ? U">" : U" ") + row;
            line = display_cells(std::u32string_view(line).substr(0, cut_to_cells(line, W)));
            if (k == st.sel_idx) {
                stdscr->attron(color_pair(PAIR_HIGHLIGHT));
                stdscr->addstr(i + 1, 0, line);
                stdscr->attroff(color_pair(PAIR_HIGHLIGHT));
            } else {
                stdscr->addstr(i + 1, 0, line);
            }
        }
    }

    if (allow_new_name) {
        int pair = st.focus_fname ? PAIR_HIGHLIGHT : PAIR_PROMPT;
        stdscr->attron(color_pair(pair));
        stdscr->addstr(H - 2, 0, fit_cells(U" Filename: " + st.fname_chars, W));
        stdscr->attroff(color_pair(pair));
    }

    Text footer;
    if (!st.type_ahead.empty()) {
        footer = U" Filter: " + utf8_decode_replace(st.type_ahead) + U"_";
    } else if (allow_new_name && st.focus_fname) {
        footer = U" Type filename   Enter confirm   Tab back to list   ESC cancel";
    } else if (allow_new_name) {
        footer = U" ↑↓ move   Enter enter dir/use name   Tab edit filename   ESC cancel";
    } else {
        footer = U" ↑↓ move   Enter/→ open   ←/Bksp parent   ESC cancel";
    }
    stdscr->attron(color_pair(PAIR_PROMPT));
    stdscr->addstr(H - 1, 0, fit_cells(footer, W));
    stdscr->attroff(color_pair(PAIR_PROMPT));

    // 11 is the length of " Filename: ". The cursor's code-point position becomes a cell column,
    // held to W-1 and snapped to the start of its cell so it lands on a wide character's first
    // cell. That cell is redrawn reversed so the cursor shows.
    if (allow_new_name && st.focus_fname) {
        const Text row = U" Filename: " + st.fname_chars;
        const size_t at = std::min(row.size(), 11 + static_cast<size_t>(std::max(st.fname_cursor, 0)));
        int C = cell_start(row, std::min(cell_column(row, at), W - 1));
        stdscr->addstr(H - 2, C, cell_at(row, C, W), color_pair(PAIR_HIGHLIGHT) | ATTR_REVERSE);
        stdscr->curs_set(1);
        stdscr->move(H - 2, C);
    } else {
        stdscr->curs_set(0);
    }
}

// Runs a modal key loop and returns the chosen full path, or nullopt on Escape. It starts in the
// current file's directory, or in the working directory when there is none, since an empty path
// normalises to it. In save mode the filename field has focus first.
std::optional<std::string> Editor::_file_browser(const Text& title_prefix, bool allow_new_name) {
    BrowserState st;
    std::string start = (filepath && !filepath->empty()) ? parent_path(*filepath) : std::string();
    st.cur_dir = absolute_normalised(start);
    st.entries = list_directory(st.cur_dir, _hide_dotfiles);
    st.focus_fname = allow_new_name;

    auto count = [&] { return static_cast<int>(st.entries.size()); };
    // In save mode, moving onto a file copies its name into the field, keeping the raw bytes in
    // fname_raw as well. A directory leaves the field unchanged.
    auto name_copy = [&] {
        if (!allow_new_name || st.entries.empty()) return;
        const BrowserEntry& e = st.entries[static_cast<size_t>(st.sel_idx)];
        if (e.is_dir) return;
        st.fname_raw = e.name;
        st.fname_chars = utf8_decode_replace(e.name);
        st.fname_cursor = static_cast<int>(st.fname_chars.size());
    };
    // At the root parent_path returns the path itself, so nothing happens. Otherwise the directory
    // just left is selected in the new listing, or the first entry if it is not listed.
    auto go_parent = [&] {
        std::string parent = parent_path(st.cur_dir);
        if (parent == st.cur_dir) return;
        std::string left = last_component(st.cur_dir);
        st.cur_dir = parent;
        st.entries = list_directory(st.cur_dir, _hide_dotfiles);
        st.sel_idx = 0;
        for (size_t i = 0; i < st.entries.size(); ++i) {
            if (st.entries[i].name == left) {
                st.sel_idx = static_cast<int>(i);
                break;
            }
        }
    };

    while (true) {
        _draw_file_browser(st, title_prefix, allow_new_name);
        stdscr->refresh();
        int key = read_key(*stdscr, [&] {
            _draw_file_browser(st, title_prefix, allow_new_name);
            stdscr->refresh();
        });
        // An escape byte is decoded as a key sequence; a result that is still 27 is taken as
        // cancel below.
        if (key == 27) key = _read_escape_seq();
        // Recomputed on every key with the same formula as the draw, so paging follows the current
        // screen size.
        const int L = allow_new_name ? rows() - 3 : rows() - 2;

        // While the field has focus it takes every key and the loop continues, so no list key
        // applies.
        if (allow_new_name && st.focus_fname) {
            int n = static_cast<int>(st.fname_chars.size());
            if (key == 27) {
                stdscr->curs_set(0);
                return std::nullopt;
            } else if (key == 10 || key == 13) {
                stdscr->curs_set(0);
                // While the field still shows exactly the listed name, the raw bytes are returned,
                // so a name that is not valid UTF-8 still reaches the real file. Once the field is
                // edited, the text is encoded again.
                if (!st.fname_raw.empty() && st.fname_chars == utf8_decode_replace(st.fname_raw))
                    return join_path(st.cur_dir, st.fname_raw);
                // Surrounding whitespace is dropped, and an empty name keeps the browser open. A
                // name starting with '/' is returned as it stands; any other is joined to the
                // current directory, so "notes.md" in "/tmp" gives "/tmp/notes.md".
                Text name = strip_space(st.fname_chars);
                if (name.empty()) continue;
                std::string n8 = utf8_encode(name);
                if (n8[0] == '/') return n8;
                return join_path(st.cur_dir, n8);
            } else if (key == 9) {
                st.focus_fname = false;
            } else if (key == KEY_BACKSPACE || key == 127 || key == 8) {
                if (st.fname_cursor > 0) {
                    st.fname_chars.erase(static_cast<size_t>(st.fname_cursor - 1), 1);
                    --st.fname_cursor;
                }
            } else if (key == KEY_DC) {
                if (st.fname_cursor < n) st.fname_chars.erase(static_cast<size_t>(st.fname_cursor), 1);
            } else if (key == KEY_LEFT) {
                if (st.fname_cursor > 0) --st.fname_cursor;
            } else if (key == KEY_RIGHT) {
                if (st.fname_cursor < n) ++st.fname_cursor;
            } else if (key == KEY_HOME) {
                st.fname_cursor = 0;
            } else if (key == KEY_END) {
                st.fname_cursor = n;
            } else if (key >= 32 && key <= 127) {
                st.fname_chars.insert(static_cast<size_t>(st.fname_cursor), 1, static_cast<char32_t>(key));
                ++st.fname_cursor;
            } else if (key >= 128 && key <= 255) {
                _fb_utf8_buf.push_back(static_cast<char>(key));
                char32_t cp = 0;
                if (utf8_try_complete(_fb_utf8_buf, cp) == 1) {
                    _fb_utf8_buf.clear();
                    st.fname_chars.insert(static_cast<size_t>(st.fname_cursor), 1, cp);
                    ++st.fname_cursor;
                } else if (_fb_utf8_buf.size() > 4) {
                    _fb_utf8_buf.clear();
                }
            }
            continue;
        }

        if (key == 27) {
            stdscr->curs_set(0);
            return std::nullopt;
        } else if (key == 9) {
            if (allow_new_name) {
                st.focus_fname = true;
                st.fname_cursor = static_cast<int>(st.fname_chars.size());
            }
        } else if (key == KEY_UP || key == KEY_DOWN || key == KEY_PPAGE || key == KEY_NPAGE) {
            // A page of zero rows or less still moves by one, and never past the ends.
            int page = std::max(1, L);
            int step = key == KEY_UP ? -1 : key == KEY_DOWN ? 1 : key == KEY_PPAGE ? -page : page;
            // Moves are clamped to the list: with 5 entries, selection 3 and a page of 21, PgDn
            // gives 4. An empty list keeps 0.
            st.sel_idx = count() == 0 ? 0 : std::clamp(st.sel_idx + step, 0, count() - 1);
            // Moving clears the filter, so the next letter starts a new prefix.
            st.type_ahead.clear();
            name_copy();
        } else if (key == KEY_LEFT) {
            st.type_ahead.clear();
            go_parent();
        } else if (key == 10 || key == 13 || key == KEY_RIGHT || key == KEY_ENTER) {
            st.type_ahead.clear();
            if (st.entries.empty()) continue;
            // A copy rather than a reference, since go_parent and the directory branch replace
            // st.entries.
            const BrowserEntry e = st.entries[static_cast<size_t>(st.sel_idx)];
            // ".." is handled like Left, so the directory just left ends up selected.
            if (e.name == "..") {
                go_parent();
            } else if (e.is_dir) {
                st.cur_dir = join_path(st.cur_dir, e.name);
                st.entries = list_directory(st.cur_dir, _hide_dotfiles);
                st.sel_idx = 0;
            } else if (allow_new_name) {
                name_copy();
                st.focus_fname = true;
            } else {
                stdscr->curs_set(0);
                return join_path(st.cur_dir, e.name);
            }
        } else if (key == KEY_BACKSPACE || key == 127 || key == 8) {
            // Backspace first shortens the filter; only with an empty filter does it go to the
            // parent.
            if (!st.type_ahead.empty()) st.type_ahead.pop_back();
            else go_parent();
        } else if (key >= 32 && key <= 126) {
            // The typed letter, lower-cased, extends the filter, and the first entry whose
            // lower-cased name starts with it is selected. With no match the key is dropped and
            // the filter stays. For example, the filter "no" plus 't' selects "Notes.md". A '.'
            // also matches the ".." row.
            char c = static_cast<char>(ascii_lower(static_cast<char32_t>(key)));
            std::string candidate = st.type_ahead + c;
            Text cand = utf8_decode_replace(candidate);
            for (size_t i = 0; i < st.entries.size(); ++i) {
                Text lname = unicode_lower(utf8_decode_replace(st.entries[i].name));
                if (lname.compare(0, cand.size(), cand) == 0) {
                    st.sel_idx = static_cast<int>(i);
                    st.type_ahead = candidate;
                    name_copy();
                    break;
                }
            }
        }
    }
}
