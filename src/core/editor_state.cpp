// Class-level state of the editor and the geometry accessors.
#include "core/editor.h"
#include "platform/key_reader.h"
#include "zoom/font_ctrl.h"

// Binds to the key reader's resize_pending flag itself, so a resize it records is seen here.
volatile std::sig_atomic_t& Editor::_sigwinch_pending = resize_pending;
std::vector<Text> Editor::_internal_clipboard;
std::vector<SpanList> Editor::_internal_clipboard_fmt;
std::set<int> Editor::_internal_clipboard_pbl;

// Text rows left beside the bars: state 0 gives rows minus two (24 rows make 22), state 2 gives
// every row, any other state gives rows minus one.
int Editor::edit_rows() const {
    switch (_bar_state) {
        case 0: return rows() - 2;
        case 2: return rows();
        default: return rows() - 1;
    }
}

Editor::~Editor() = default;
