// Stand-ins until find, replace, folding and the centred boxes land.
#include "core/editor.h"
#include "platform/utf8.h"
#include "tables/keycodes.h"

#include <algorithm>

// Each of these only shows a message and changes nothing else.
void Editor::do_find() { _show_message(T("Not available yet")); }
void Editor::do_replace() { _show_message(T("Not available yet")); }
void Editor::do_fold_chapter() { _show_message(T("Not available yet")); }
void Editor::do_fold_all_chapters() { _show_message(T("Not available yet")); }

// The prompt is drawn on the middle row. ESC drains any bytes still waiting, so the rest of an
// escape sequence is not taken as typing, and gives none. Enter (10 or 13) gives what was typed so
// far. Other keys outside printable ASCII are ignored.
std::optional<Text> Editor::_mid_prompt(const Text& prompt_str, std::optional<int> max_chars,
                                        std::optional<Text> allowed_chars) {
    Text value;
    for (;;) {
        stdscr->addstr(rows() / 2, 0, prompt_str + T(" ") + value, color_pair(PAIR_PROMPT));
        stdscr->refresh();
        int k = stdscr->getch();
        if (k == 27) {
            stdscr->nodelay(true);
            while (stdscr->getch() != -1) {
            }
            stdscr->nodelay(false);
            return std::nullopt;
        }
        if (k == 10 || k == 13) return value;
        if (k >= 32 && k < 127) {
            char32_t c = static_cast<char32_t>(k);
            // Only the check uses the lower-case form; the typed case is kept. With allowed "ync"
            // and max 1, "Y" passes and "Y" is returned at once.
            char32_t lower = (c >= 'A' && c <= 'Z') ? c + 32 : c;
            if (allowed_chars && allowed_chars->find(lower) == Text::npos) continue;
            value.push_back(c);
            if (max_chars && static_cast<int>(value.size()) >= *max_chars) return value;
        }
    }
}

void Editor::_mid_notice(const Text& msg) {
    stdscr->addstr(rows() / 2, 0, msg, color_pair(PAIR_PROMPT));
    stdscr->refresh();
    // Waits for any key; the key itself is discarded.
    stdscr->getch();
}

// Movement by logical lines only, until the real movement lands.
void Editor::move(KeyCode key) {
    // Left at column 0 goes to the end of the previous line, and right at a line's end goes to the
    // start of the next. PageUp and PageDown jump to the first and last line. For vertical moves
    // the column is clamped: cx 10 moving onto a line of length 4 becomes 4.
    int last = static_cast<int>(lines.size()) - 1;
    auto len = [&](int y) { return static_cast<int>(lines[y].size()); };
    if (key == KEY_LEFT) {
        if (cx > 0) --cx;
        else if (cy > 0) cx = len(--cy);
    } else if (key == KEY_RIGHT) {
        if (cx < len(cy)) ++cx;
        else if (cy < last) { ++cy; cx = 0; }
    } else if (key == KEY_UP || key == KEY_PPAGE) {
        cy = key == KEY_UP ? std::max(0, cy - 1) : 0;
        cx = std::min(cx, len(cy));
    } else if (key == KEY_DOWN || key == KEY_NPAGE) {
        cy = key == KEY_DOWN ? std::min(last, cy + 1) : last;
        cx = std::min(cx, len(cy));
    } else if (key == KEY_HOME) {
        cx = 0;
    } else if (key == KEY_END) {
        cx = len(cy);
    }
    _sync_cur_fmt();
}

// Each of these moves one character, not one word.
void Editor::_word_left() { move(KEY_LEFT); }
void Editor::_word_right() { move(KEY_RIGHT); }
