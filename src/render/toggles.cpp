// The two display modes: which bars show, and typewriter mode.
#include "core/editor.h"
#include "input/settings.h"
#include "tables/constants.h"

void Editor::do_toggle_bars() {
    _bar_state = (_bar_state + 1) % 4;
    _invalidate_rows();
    _ensure_cursor_visible();
}

void Editor::do_typewriter_toggle() {
    _typewriter = !_typewriter;
    _show_message(_typewriter ? U"Typewriter mode ON" : U"Typewriter mode off");
    // The mode has changed whatever happens to the file: a failed write is not reported.
    store_setting(std::string(SETTING_TYPEWRITER), std::string(_typewriter ? SETTING_YES : SETTING_NO));
    _ensure_cursor_visible();
}
