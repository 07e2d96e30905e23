// A one-line notice in a box in the middle of the screen, closed by any key.
#include "core/editor.h"
#include "platform/key_reader.h"
#include "platform/utf8.h"
#include "layout/cells.h"
#include "ui/boxes.h"

#include <algorithm>

namespace {

void draw_notice(Screen& scr, const Text& msg) {
    int h = scr.rows(), w = scr.cols();
    int bw = std::min(text_cells(msg) + 4, w - 4);
    int top = boxes::box_top(h);
    int left = boxes::box_left(w, bw);
    int inner = std::max(0, bw - 2);
    int room = std::max(0, w - left);
    Text middle;
    if (bw >= 2) {
        middle = U" ";
        middle += fit_cells(msg, inner);
        middle += U' ';
        middle = fit_cells(middle, std::min(bw, room));
    }
    Text rule = boxes::rule(bw, room);

    scr.attron(color_pair(PAIR_PROMPT));
    if (scr.addstr(top, left, rule) != SCREEN_ERR && scr.addstr(top + 1, left, middle) != SCREEN_ERR)
        scr.addstr(top + 2, left, rule);
    scr.attroff(color_pair(PAIR_PROMPT));
    scr.refresh();
}

}  // namespace

void Editor::_mid_notice(const Text& msg) {
    draw_notice(*stdscr, msg);
    // A resize is no answer: the notice stays, centred on the new frame.
    KeyCode key = read_key(*stdscr, [&] {
        _draw_editor_frame();
        draw_notice(*stdscr, msg);
    });
    // One key closes the notice, but a key is all of its codes: the rest of an
    // escape sequence or of a UTF-8 character must not reach the editor.
    if (key == 27) {
        _read_escape_seq();
    } else if (key >= 0x80 && key <= 0xFF) {
        int more = utf8_sequence_length(static_cast<unsigned char>(key)) - 1;
        stdscr->nodelay(true);
        for (int i = 0; i < more; ++i) {
            KeyCode next = stdscr->getch();
            if (next == -1) break;
            if ((next & 0xC0) != 0x80 || next > 0xFF) {
                _pending_main_ch = next;  // not part of this character: the editor's next key
                break;
            }
        }
        stdscr->nodelay(false);
    }
}
