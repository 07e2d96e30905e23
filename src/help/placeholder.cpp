// Help, about and the character picker are not built yet: each says so.
#include "core/editor.h"
#include "platform/utf8.h"

void Editor::do_help() { _show_message(T("Not available yet")); }
void Editor::do_about() { _show_message(T("Not available yet")); }
void Editor::do_unicode_picker() { _show_message(T("Not available yet")); }
