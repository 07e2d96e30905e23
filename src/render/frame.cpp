// One frame, built from nothing: erase, bars and text, cursor, one refresh.
#include "core/editor.h"

void Editor::draw() {
    stdscr->erase();
    _build_screen_map();
    if (_bar_state == 0 || _bar_state == 3) _draw_titlebar();
    _draw_text();
    if (_bar_state == 0 || _bar_state == 1) _draw_statusbar();
    _place_cursor();
    stdscr->refresh();
}
