// The two display modes: which bars show, and typewriter mode.
#include "core/editor.h"

namespace {

// TODO(input): read the settings map, set "typewriter" to "yes"/"no" and write
// it back once the settings file is in; until then the mode lasts this run.
void store_typewriter_setting(bool) {}

}  // namespace

void Editor::do_toggle_bars() {
    _bar_state = (_bar_state + 1) % 4;
    _invalidate_map();
    _ensure_cursor_visible();
}

void Editor::do_typewriter_toggle() {
    _typewriter = !_typewriter;
    _show_message(_typewriter ? U"Typewriter mode ON" : U"Typewriter mode off");
    store_typewriter_setting(_typewriter);
    _ensure_cursor_visible();
}
