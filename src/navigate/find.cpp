// Find: search forwards and backwards with wrap-around, then step between
// occurrences with the Left and Right keys.
#include "core/editor.h"
#include "platform/key_reader.h"
#include "platform/utf8.h"
#include "tables/constants.h"
#include "tables/keycodes.h"

#include <string>

namespace {

// Occurrences may overlap, so every column is a candidate.
std::optional<int> first_at_or_after(const Text& line, const Text& t, int from) {
    // A negative start searches from column 0; a start past the line's end finds nothing, so a
    // cursor at the end of a line goes on to later lines.
    if (from < 0) from = 0;
    if (from > static_cast<int>(line.size())) return std::nullopt;
    size_t p = line.find(t, static_cast<size_t>(from));
    if (p == Text::npos) return std::nullopt;
    return static_cast<int>(p);
}

std::optional<int> last_at_or_before(const Text& line, const Text& t, int upto) {
    if (upto < 0) return std::nullopt;
    // rfind gives the last occurrence starting at or before upto, so it may run past the cursor,
    // as overlapping occurrences can.
    size_t p = line.rfind(t, static_cast<size_t>(upto));
    if (p == Text::npos) return std::nullopt;
    return static_cast<int>(p);
}

}  // namespace

void Editor::_find_found(int row, int col) {
    cy = row;
    cx = col;
    _sync_cur_fmt();
    _ensure_cursor_visible();
    _show_message(U"Found '" + search_term + U"' at line " + T(std::to_string(row + 1)) + U"  (← prev  → next)");
}

void Editor::_find_next(int start_row, int start_col) {
    int n = static_cast<int>(lines.size());
    // k runs to n inclusive so the start row is searched once more from column 0 after wrapping,
    // finding an occurrence before start_col; with n 3 and start 1 the rows are 1, 2, 0, 1.
    for (int k = 0; k <= n; ++k) {
        int r = (start_row + k) % n;
        auto p = first_at_or_after(lines[r], search_term, k == 0 ? start_col : 0);
        if (p) return _find_found(r, *p);
    }
    _show_message(U"'" + search_term + U"' not found.");
}

void Editor::_find_prev(int start_row, int start_col) {
    int n = static_cast<int>(lines.size());
    for (int k = 0; k <= n; ++k) {
        // Adding n before the second modulo keeps the row in range: start 0, k 1, n 3 gives ((-1 %
        // 3) + 3) % 3 = 2.
        int r = ((start_row - k) % n + n) % n;
        // Only the first row is searched up to start_col; every later row is searched from its
        // end.
        auto p = k == 0 ? last_at_or_before(lines[r], search_term, start_col)
                        : last_at_or_before(lines[r], search_term, static_cast<int>(lines[r].size()));
        if (p) return _find_found(r, *p);
    }
    _show_message(U"'" + search_term + U"' not found.");
}

void Editor::_find_navigate_loop() {
    while (!search_term.empty()) {
        draw();
        KeyCode key = read_key(*stdscr, [this] { _draw_editor_frame(); });
        // Escape begins a sequence, read here so arrows that arrive as escape codes still step
        // between occurrences.
        if (key == 27) key = _read_escape_seq();
        if (key == KEY_RIGHT) {
            _find_next(cy, cx + 1);
        } else if (key == KEY_LEFT) {
            _find_prev(cy, cx - 1);
        } else {
            // Any other key ends navigation and is kept for the main loop, so that keystroke still
            // takes effect.
            _pending_main_ch = key;
            return;
        }
    }
}

void Editor::do_find() {
    auto answer = _prompt(PROMPT_FIND, search_term);
    if (!answer) {
        _show_message(U"Find cancelled.");
        return;
    }
    if (answer->empty()) {
        _show_message(MSG_EMPTY_SEARCH);
        return;
    }
    search_term = *answer;
    // Starting at cx + 1 steps past an occurrence the cursor may already sit on.
    _find_next(cy, cx + 1);
    _find_navigate_loop();
}
