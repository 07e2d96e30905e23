// A short question in a box in the middle of the screen (y/n/c confirmations).
#include "core/editor.h"
#include "core/ascii.h"
#include "platform/key_reader.h"
#include "layout/cells.h"
#include "tables/keycodes.h"
#include "ui/boxes.h"

#include <algorithm>

void Editor::_draw_mid_box(int by, int bx, int bw, const Text& prompt_str, const Text& value, int pos) {
    int w = cols();
    int inner = std::max(0, bw - 2);
    // Cut by cells: the question first, then as much of the answer as fits.
    const size_t shown_len = cut_to_cells(prompt_str, inner);
    const int shown_cells = text_cells(std::u32string_view(prompt_str).substr(0, shown_len));
    Text inner_text = prompt_str.substr(0, shown_len);
    inner_text += value;
    inner_text = fit_cells(inner_text, inner);
    // Too narrow for margins: draw nothing rather than wrap onto other rows.
    Text middle = bw >= 2 ? U" " + inner_text + U" " : Text();
    Text rule = boxes::rule(bw, w - bx);

    stdscr->attron(color_pair(PAIR_PROMPT));
    if (stdscr->addstr(by, bx, rule) != SCREEN_ERR && stdscr->addstr(by + 1, bx, middle) != SCREEN_ERR)
        stdscr->addstr(by + 2, bx, rule);
    stdscr->attroff(color_pair(PAIR_PROMPT));

    int x = std::min(bx + 1 + shown_cells + cell_column(value, static_cast<size_t>(std::max(pos, 0))), w - 1);
    stdscr->addstr(by + 1, x, U" ", color_pair(PAIR_PROMPT) | ATTR_REVERSE);
    stdscr->move(by + 1, x);
    stdscr->refresh();
}

std::optional<Text> Editor::_mid_prompt(const Text& prompt_str, std::optional<int> max_chars,
                                        std::optional<Text> allowed_chars) {
    int bw = 0, by = 0, bx = 0;
    Text typed;
    // The box stands on the editor's own frame, never over an earlier box or
    // the file browser; after a resize it is centred anew.
    auto place_box = [&] {
        _draw_editor_frame();
        int h = rows(), w = cols();
        bw = std::min(text_cells(prompt_str) + 6, w - 4);
        by = boxes::box_top(h);
        bx = boxes::box_left(w, bw);
    };
    auto redraw = [&] {
        place_box();
        _draw_mid_box(by, bx, bw, prompt_str, typed, static_cast<int>(typed.size()));
    };
    Text allowed;
    if (allowed_chars) {
        for (char32_t c : *allowed_chars) allowed.push_back(ascii_lower(c));
    }
    place_box();
    for (;;) {
        _draw_mid_box(by, bx, bw, prompt_str, typed, static_cast<int>(typed.size()));
        KeyCode key = read_key(*stdscr, redraw);
        if (key == 10 || key == 13) return typed;
        if (key == 27) {
            // Take the rest of an arrow key's sequence too, so that it does
            // not reach the document as typed text.
            _read_escape_seq();
            return std::nullopt;
        }
        if (key == KEY_BACKSPACE || key == 127 || key == 8) {
            if (!typed.empty()) typed.pop_back();
            continue;
        }
        if (key < 32 || key > 126) continue;
        char32_t c = static_cast<char32_t>(key);
        if (allowed_chars && allowed.find(ascii_lower(c)) == Text::npos) continue;
        if (max_chars && static_cast<int>(typed.size()) >= *max_chars) continue;
        typed.push_back(c);
        if (max_chars && static_cast<int>(typed.size()) >= *max_chars) return typed;
    }
}
