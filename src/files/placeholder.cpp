// The file commands are not built yet: each says so and changes nothing.
#include "core/editor.h"
#include "platform/utf8.h"

void Editor::do_open() { _show_message(T("Not available yet")); }
void Editor::do_save() { _show_message(T("Not available yet")); }
void Editor::do_save_as() { _show_message(T("Not available yet")); }
void Editor::do_insert_document() { _show_message(T("Not available yet")); }
