// Screen-map upkeep. For now every change asks for a full rebuild; patching
// in place comes with the layout work.
#include "core/editor.h"

void Editor::_invalidate_map() { _map_dirty = true; }

void Editor::_update_map_lines(int, int, int) { _invalidate_map(); }

void Editor::_undo_update_map(const UndoSnapshot&, int, int, int) { _invalidate_map(); }
