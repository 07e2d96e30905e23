// The about screen, and from it the tutorial.
#include "core/editor.h"
#include "help/texts.h"

void Editor::do_about() {
    KeyCode key = _overlay_scroll(ABOUT_TITLE, ABOUT_LINES);
    if (key == 'T' || key == 't') do_tutorial();
}

void Editor::do_tutorial() { _overlay_scroll(TUTORIAL_TITLE, TUTORIAL_LINES); }
