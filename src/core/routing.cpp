// Key routing: what a key does once the head of the pass has let it through.
// The fixed keys come before the shortcuts, so no binding can take them over;
// Enter and typed characters come after, so a binding of Ctrl+M replaces Enter.
#include "core/editor.h"
#include "platform/utf8.h"
#include "tables/keycodes.h"
#include "tables/constants.h"

namespace {

bool is_backspace(KeyCode key) { return key == KEY_BACKSPACE || key == 127 || key == 8; }

bool is_editing_key(KeyCode key) {
    return key == 10 || key == 13 || is_backspace(key) || key == KEY_DC || (key >= 32 && key <= 255);
}

bool is_vertical(KeyCode key) {
    return key == KEY_UP || key == KEY_DOWN || key == KEY_PPAGE || key == KEY_NPAGE;
}

bool is_movement(KeyCode key) {
    return is_vertical(key) || key == KEY_LEFT || key == KEY_RIGHT || key == KEY_HOME || key == KEY_END;
}

}  // namespace

void Editor::_route_key(KeyCode key) {
    if (is_editing_key(key) && _cursor_on_folded_chapter()) {
        _show_message(MSG_CHAPTER_FOLDED);
        return;
    }
    if (key == 10) {
        insert_newline();
        return;
    }
    if (is_backspace(key)) {
        // Backspace never deletes a selection: it drops the anchor.
        backspace();
        return;
    }
    if (key == KEY_DC) {
        if (_sel_range()) {
            _delete_selection();
        } else {
            delete_char();
        }
        return;
    }
    if (key == KEY_CTRL_LEFT || key == KEY_CTRL_RIGHT) {
        _preferred_col.reset();
        key == KEY_CTRL_LEFT ? _word_left() : _word_right();
        _sync_cur_fmt();
        return;
    }
    if (key == KEY_CTRL_SHIFT_LEFT || key == KEY_CTRL_SHIFT_RIGHT) {
        _sel_start();
        _preferred_col.reset();
        key == KEY_CTRL_SHIFT_LEFT ? _word_left() : _word_right();
        return;
    }
    if (key == KEY_SHIFT_LEFT || key == KEY_SHIFT_RIGHT) {
        _sel_start();
        _preferred_col.reset();
        move(key == KEY_SHIFT_LEFT ? KEY_LEFT : KEY_RIGHT);
        return;
    }
    if (key == KEY_SHIFT_UP || key == KEY_SHIFT_DOWN) {
        _sel_start();
        move(key == KEY_SHIFT_UP ? KEY_UP : KEY_DOWN);
        return;
    }
    if (is_movement(key)) {
        if (!is_vertical(key)) _preferred_col.reset();
        move(key);
        return;
    }
    if (key == KEY_RESIZE) return;  // the next pass applies the new size
    if (auto it = _km_rev.find(key); it != _km_rev.end() && _run_shortcut(it->second)) return;
    if (key == 13) {
        insert_newline();
        return;
    }
    if (key >= 32 && key <= 127) {
        insert_char(static_cast<char32_t>(key));
        return;
    }
    if (key >= 128 && key <= 255) _route_utf8_byte(key);
    // Anything else (unbound control keys, function keys, -1) is ignored.
}

void Editor::_route_utf8_byte(KeyCode key) {
    // A whole character still here is one whose insert failed: this byte
    // begins the next.
    if (!_utf8_buf.empty() && utf8_valid_length(_utf8_buf) == _utf8_buf.size()) _utf8_buf.clear();
    _utf8_buf.push_back(static_cast<char>(key));
    Text ch;
    try {
        ch = utf8_decode(_utf8_buf);
    } catch (const Utf8Error&) {
        // Incomplete or broken: keep collecting, but never more than one
        // character's worth of junk.
        if (_utf8_buf.size() > 4) _utf8_buf.clear();
        return;
    }
    // A character typed as several bytes leaves the anchor where it was. The
    // bytes and the goal column go once it is in: a failed insert keeps them.
    const std::optional<Pos> anchor = _sel_anchor;
    insert_char(ch[0]);
    _sel_anchor = anchor;
    _utf8_buf.clear();
    _preferred_col.reset();
}
