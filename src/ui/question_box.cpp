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

// The question with its path shortened in the middle to `width` cells.
Text with_path_cut(const Text& q, TextPart path, int width) {
    return q.substr(0, path.pos) + elide_path(std::u32string_view(q).substr(path.pos, path.len), std::max(1, width)) +
           q.substr(path.pos + path.len);
}

// Cells of what is glued to the path without a space (the ")." after it):
// the path may take a row less these, for the row to hold its whole word.
int glued_cells(const Text& q, TextPart path) {
    size_t start = path.pos, end = path.pos + path.len;
    while (start > 0 && q[start - 1] != U' ') --start;
    while (end < q.size() && q[end] != U' ') ++end;
    const std::u32string_view view(q);
    return text_cells(view.substr(start, path.pos - start)) +
           text_cells(view.substr(path.pos + path.len, end - path.pos - path.len));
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
                                        std::optional<Text> allowed_chars, TextPart path) {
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
        const int room = bw - 4;
        const bool too_wide = text_cells(prompt_str) > room;
        // A path longer than a row keeps its end: shortened to a row.
        const bool has_path = path.len > 0 && path.pos + path.len <= prompt_str.size();
        last = too_wide && has_path ? with_path_cut(prompt_str, path, room - glued_cells(prompt_str, path))
                                    : prompt_str;
        // Too wide: the question goes on rows of its own, so that its end
        // (the choices) stays in view with the answer.
        if (text_cells(last) > room && room >= 10) {
            std::vector<Text> wrapped = wrap_question(last, room);
            if (static_cast<int>(wrapped.size()) + 2 <= h) {
                last = wrapped.back();
                wrapped.pop_back();
                above = std::move(wrapped);
            }
        }
        // Still on one row, too low a screen for more: the path gives up
        // the cells the rest of the question needs.
        if (above.empty() && too_wide && has_path) {
            const int rest = text_cells(prompt_str) -
                             text_cells(std::u32string_view(prompt_str).substr(path.pos, path.len));
            last = with_path_cut(prompt_str, path, room - rest);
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
