// Zoom is not built yet: the commands say so and change nothing.
#include "core/editor.h"
#include "platform/utf8.h"

void Editor::font_increase() { _show_message(T("Not available yet")); }
void Editor::font_decrease() { _show_message(T("Not available yet")); }
void Editor::font_reset() { _show_message(T("Not available yet")); }
// Nothing to put back: the stand-in controllers never change the font.
void Editor::_restore_startup_font() {}
