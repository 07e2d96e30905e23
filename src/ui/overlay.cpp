// Full-screen viewer for help, about and the tutorial.
#include "ui/overlay.h"

#include "core/editor.h"
#include "platform/key_reader.h"
#include "layout/cells.h"
#include "tables/keycodes.h"

#include <algorithm>

std::vector<Text> wrap_overlay_lines(const std::vector<Text>& lines_in, int width) {
    std::vector<Text> out;
    for (const Text& entry : lines_in) {
        if (entry.empty()) {
            out.emplace_back();
            continue;
        }
        Text cur;
        int cur_cells = 0;
        size_t b = 0;
        for (;;) {
            // Splits at every single blank, so two blanks in a row yield an empty word: inside a
            // row it is joined back as an extra blank, and at the start of an entry it is dropped.
            size_t e = entry.find(U' ', b);
            Text word = entry.substr(b, e == Text::npos ? Text::npos : e - b);
            const int word_cells = text_cells(word);
            // The first word of a row is taken whatever its width, so a word wider than width
            // stands alone and is cut only when drawn.
            if (cur.empty()) {
                cur = word;
                cur_cells = word_cells;
            } else if (cur_cells + 1 + word_cells <= width) {
                cur += U' ';
                cur += word;
                cur_cells += 1 + word_cells;
            } else {
                out.push_back(cur);
                cur = word;
                cur_cells = word_cells;
            }
            if (e == Text::npos) break;
            b = e + 1;
        }
        if (!cur.empty()) out.push_back(cur);
    }
    return out;
}

KeyCode Editor::_overlay_scroll(const Text& title_str, const std::vector<Text>& lines_in) {
    for (;;) {
        int h = rows(), w = cols();
        // The text starts at column 2, so w - 3 cells leave the rightmost column blank.
        int wrap_w = std::max(w - 3, 1);
        std::vector<Text> wrapped = wrap_overlay_lines(lines_in, wrap_w);
        int n = static_cast<int>(wrapped.size());
        // On a screen of one or two rows there is no text area; a negative
        // height would turn the page keys around.
        int v = std::max(h - 2, 0);
        // The highest top row that still fills the page: 50 wrapped rows and v = 20 give 30.
        int last = std::max(0, n - v);
        // The stored top is clamped again on each pass, since a resize may change n and v.
        int top = std::max(0, std::min(_overlay_top, last));

        stdscr->erase();
        stdscr->addstr(0, 0, fit_cells(U" " + title_str, w), color_pair(PAIR_BAR));
        for (int i = 0; i < v && top + i < n; ++i) stdscr->addstr(i + 1, 2, fit_cells(wrapped[top + i], wrap_w));
        bool can_up = top > 0;
        bool can_down = top + v < n;
        Text footer = U" Press any key to return";
        if (can_up && can_down) footer += U"   ↑↓ PgUp PgDn scroll";
        else if (can_up) footer += U"   ↑ PgUp scroll up";
        else if (can_down) footer += U"   ↓ PgDn scroll down";
        stdscr->addstr(h - 1, 0, fit_cells(footer, w), color_pair(PAIR_PROMPT));
        stdscr->refresh();

        // A resize comes back as KEY_RESIZE: the next pass wraps the text
        // again to the new width.
        KeyCode key = read_key(*stdscr);
        if (key == 27) key = _read_escape_seq();
        if (key == KEY_RESIZE) _overlay_top = top;
        else if (key == KEY_UP || key == 'k') _overlay_top = std::max(0, top - 1);
        else if (key == KEY_DOWN || key == 'j') _overlay_top = std::min(last, top + 1);
        else if (key == KEY_PPAGE) _overlay_top = std::max(0, top - v);
        else if (key == KEY_NPAGE) _overlay_top = std::min(last, top + v);
        else if (key == KEY_HOME) _overlay_top = 0;
        else if (key == KEY_END) _overlay_top = last;
        else {
            // Reset so the next overlay opens at its first row; the key goes back to the caller.
            _overlay_top = 0;
            return key;
        }
    }
}
