// The clipboard is not built yet: each command says so and changes nothing.
#include "core/editor.h"
#include "platform/utf8.h"

void Editor::do_copy() { _show_message(T("Not available yet")); }
void Editor::do_cut() { _show_message(T("Not available yet")); }
void Editor::do_paste() { _show_message(T("Not available yet")); }
