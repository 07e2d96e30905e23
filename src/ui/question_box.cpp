// A short question in a box in the middle of the screen (y/n/c confirmations).
#include "core/editor.h"
#include "core/ascii.h"
#include "platform/key_reader.h"
#include "layout/cells.h"
#include "tables/keycodes.h"
#include "ui/boxes.h"

#include <algorithm>

namespace {

// A question too wide for the screen, broken at spaces into rows of at most
// room cells (a word wider than that is cut when drawn). Blanks that end the
// question (the ": " before the answer) stay on its last row, so that the
// answer follows the last words instead of waiting alone on a row below.
std::vector<Text> wrap_question(const Text& q, int room) {
    const size_t body = q.find_last_not_of(U' ') + 1;  // 0 when all blanks
    std::vector<Text> rows;
    Text row;
    for (size_t at = 0; at <= body;) {
        size_t end = std::min(q.find(U' ', at), body);
        const Text word = q.substr(at, end - at);
        Text longer = row.empty() && rows.empty() ? word : row + U" " + word;
        if (!row.empty() && text_cells(longer) > room) {
            rows.push_back(row);
            row = word;
        } else {
            row = std::move(longer);
        }
        at = end + 1;
    }
    rows.push_back(row + q.substr(body));
    return rows;
}

}  // namespace

void Editor::_draw_mid_box(int by, int bx, int bw, const Text& prompt_str, const Text& value, int pos,
                           const std::vector<Text>& above) {
    int w = cols();
    int inner = std::max(0, bw - 2);
    // The rows above the answer's take the place of the top rule's row and
    // those after it; the answer's row then follows as in a one-row box.
    stdscr->attron(color_pair(PAIR_PROMPT));
    bool drawn = true;
    for (size_t i = 0; i < above.size() && bw >= 2 && drawn; ++i) {
        if (i == 0) drawn = stdscr->addstr(by, bx, boxes::rule(bw, w - bx)) != SCREEN_ERR;
        Text row(1, U' ');
        row += fit_cells(above[i], inner);
        row += U' ';
        drawn = drawn && stdscr->addstr(by + 1 + static_cast<int>(i), bx, row) != SCREEN_ERR;
    }
    stdscr->attroff(color_pair(PAIR_PROMPT));
    by += static_cast<int>(above.size());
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
    if (drawn && (!above.empty() || stdscr->addstr(by, bx, rule) != SCREEN_ERR) &&
        stdscr->addstr(by + 1, bx, middle) != SCREEN_ERR)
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
    // The rows of a question too wide for one, all but the answer's.
    std::vector<Text> above;
    Text last = prompt_str;
    // The box stands on the editor's own frame, never over an earlier box or
    // the file browser; after a resize it is centred anew.
    auto place_box = [&] {
        _draw_editor_frame();
        int h = rows(), w = cols();
        bw = std::min(text_cells(prompt_str) + 6, w - 4);
        above.clear();
        last = prompt_str;
        // Too wide: the question goes on rows of its own, so that its end
        // (the choices) stays in view with the answer.
        const int room = bw - 4;
        if (text_cells(prompt_str) > room && room >= 10) {
            std::vector<Text> wrapped = wrap_question(prompt_str, room);
            if (static_cast<int>(wrapped.size()) + 2 <= h) {
                last = wrapped.back();
                wrapped.pop_back();
                above = std::move(wrapped);
            }
        }
        by = boxes::box_top(h - static_cast<int>(above.size()));
        bx = boxes::box_left(w, bw);
    };
    auto draw = [&] { _draw_mid_box(by, bx, bw, last, typed, static_cast<int>(typed.size()), above); };
    auto redraw = [&] {
        place_box();
        draw();
    };
    Text allowed;
    if (allowed_chars) {
        for (char32_t c : *allowed_chars) allowed.push_back(ascii_lower(c));
    }
    place_box();
    for (;;) {
        draw();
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
