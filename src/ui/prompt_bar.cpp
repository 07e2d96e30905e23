// One line of input on the bottom row: Find, Replace and file names.
#include "core/editor.h"
#include "platform/key_reader.h"
#include "platform/sys.h"
#include "platform/utf8.h"
#include "layout/cells.h"
#include "tables/keycodes.h"

#include <algorithm>

void Editor::_draw_prompt_bar(const Text& prompt_str, const Text& value, int pos, bool visible) {
    int w = cols();
    int y = rows() - 1;
    const Text full = U" " + prompt_str + value;
    // When not visible, the bar is drawn from empty text, which is how the blink hides the prompt.
    const Text bar = fit_cells(visible ? std::u32string_view(full) : std::u32string_view(), w);
    stdscr->attron(color_pair(PAIR_PROMPT));
    stdscr->addstr(y, 0, bar);  // the bottom-right cell always reports an error
    stdscr->attroff(color_pair(PAIR_PROMPT));
    // The cursor's index in full is one leading blank, then the prompt, then pos. Prompt "Find: "
    // and pos 3 give 1 + 6 + 3 = 10, capped at full.size() for the cell past the end.
    const size_t at = std::min(full.size(), prompt_str.size() + 1 + static_cast<size_t>(std::max(pos, 0)));
    // The column is capped at w - 1 so the cursor stays on the row even when the value runs past
    // the bar.
    int x = cell_start(full, std::min(cell_column(full, at), w - 1));
    const Text cell = visible ? cell_at(full, x, w) : Text(U" ");
    stdscr->addstr(y, x, cell, color_pair(PAIR_PROMPT) | ATTR_REVERSE);
    stdscr->move(y, x);
    stdscr->refresh();
}

namespace {

// Sleeps all of `seconds`, then takes a key that came meanwhile (no-delay
// mode); -1 when none came.
KeyCode poll_key(Screen* scr, double seconds) {
    sleep_seconds(seconds);
    return scr->getch();
}

}  // namespace

std::optional<Text> Editor::_prompt(const Text& prompt_str, const Text& prefill, bool blink) {
    stdscr->curs_set(1);
    Text buf = prefill;
    int pos = static_cast<int>(buf.size());
    // A prefilled value counts as untouched: the first Backspace clears it whole, while any
    // movement or typed character turns this off and edits it in place.
    bool pristine = !prefill.empty();

    _prompt_pending_ch = -1;
    // Up to three rounds of 0.15 s shown and 0.1 s hidden; a key pressed meanwhile ends the blink
    // and is kept in _prompt_pending_ch to be handled first.
    if (blink) {
        stdscr->nodelay(true);
        for (int round = 0; round < 3 && _prompt_pending_ch == -1; ++round) {
            for (bool shown : {true, false}) {
                _draw_prompt_bar(prompt_str, buf, pos, shown);
                KeyCode k = poll_key(stdscr, shown ? 0.15 : 0.1);
                if (k != -1) {
                    _prompt_pending_ch = k;
                    break;
                }
            }
        }
        stdscr->nodelay(false);
    }

    for (;;) {
        _draw_prompt_bar(prompt_str, buf, pos, true);
        KeyCode key = _prompt_pending_ch;
        if (key == -1) {
            key = read_key(*stdscr, [&] {
                _draw_editor_frame();
                _draw_prompt_bar(prompt_str, buf, pos, true);
            });
        }
        // Cleared so a pending key is used only once.
        _prompt_pending_ch = -1;

        // Enter returns even an empty value, while a bare Escape gives nullopt, so a caller can
        // tell a cancel from an empty answer.
        if (key == 10 || key == 13) return buf;
        if (key == 27) {
            key = _read_escape_seq();
            if (key == 27) return std::nullopt;
        }
        if (key == KEY_BACKSPACE || key == 127 || key == 8) {
            if (pristine) {
                buf.clear();
                pos = 0;
                pristine = false;
            } else if (pos > 0) {
                buf.erase(pos - 1, 1);
                --pos;
            }
        } else if (key == KEY_LEFT) {
            if (pos > 0) {
                pristine = false;
                --pos;
            }
        } else if (key == KEY_RIGHT) {
            if (pos < static_cast<int>(buf.size())) {
                pristine = false;
                ++pos;
            }
        } else if (key == KEY_HOME) {
            pristine = false;
            pos = 0;
        } else if (key == KEY_END) {
            pristine = false;
            pos = static_cast<int>(buf.size());
        } else if (key >= 32 && key <= 126) {
            pristine = false;
            buf.insert(buf.begin() + pos, static_cast<char32_t>(key));
            ++pos;
        } else if (key >= 128 && key <= 255) {
            pristine = false;
            // The bytes of one UTF-8 character arrive as separate keys and collect in
            // _prompt_utf8_buf until utf8_try_complete reports 1 and yields the code point; more
            // than four bytes without a result are dropped.
            _prompt_utf8_buf.push_back(static_cast<char>(key));
            char32_t cp = 0;
            if (utf8_try_complete(_prompt_utf8_buf, cp) == 1) {
                _prompt_utf8_buf.clear();
                buf.insert(buf.begin() + pos, cp);
                ++pos;
            } else if (_prompt_utf8_buf.size() > 4) {
                _prompt_utf8_buf.clear();
            }
        }
    }
}
