// The zoom commands, keeping the chosen size in the settings, and putting the
// start-up font back at exit.
#include "core/editor.h"
#include "input/settings.h"
#include "platform/utf8.h"
#include "tables/constants.h"
#include "zoom/font_ctrl.h"

#include <algorithm>

std::string terminal_kind(const Editor& ed) {
    return ed.font_ctrl ? ed.font_ctrl->kind() : std::string(TERM_KIND_NONE);
}

namespace {

Text points(int size) { return T(std::to_string(size) + "pt"); }

// After asking the terminal for the editor's font size: remembered and
// reported when the terminal took the request, else a notice naming the
// terminal's own key (the size keeps its new value, unsaved).
void report_zoom(Editor& e, bool sent, const Text& done, const char* own_key) {
    if (sent) {
        e._persist_font();
        e._show_message(done);
    } else {
        e._mid_notice(U"Zoom not available \u2014 use " + T(own_key) + U" in foot");
    }
}

}  // namespace

void Editor::font_increase() {
    if (_on_console) {
        _show_message(T(console_font_ctrl->increase()));
        return;
    }
    if (font_size >= FONT_SIZE_MAX) {
        _show_message(U"Already at maximum zoom (" + points(FONT_SIZE_MAX) + U")");
        return;
    }
    font_size = std::min(FONT_SIZE_MAX, font_size + FONT_SIZE_STEP);
    report_zoom(*this, font_ctrl->set_size(font_size), U"Zoom: " + points(font_size), "Ctrl+=");
}

void Editor::font_decrease() {
    if (_on_console) {
        _show_message(T(console_font_ctrl->decrease()));
        return;
    }
    if (font_size <= FONT_SIZE_MIN) {
        _show_message(U"Already at minimum zoom (" + points(FONT_SIZE_MIN) + U")");
        return;
    }
    font_size = std::max(FONT_SIZE_MIN, font_size - FONT_SIZE_STEP);
    report_zoom(*this, font_ctrl->set_size(font_size), U"Zoom: " + points(font_size), "Ctrl+-");
}

void Editor::font_reset() {
    if (_on_console) {
        _show_message(T(console_font_ctrl->reset()));
        return;
    }
    font_size = FONT_SIZE_DEFAULT;
    report_zoom(*this, font_ctrl->reset(font_size), U"Zoom reset to " + points(FONT_SIZE_DEFAULT), "Ctrl+0");
}

void Editor::_persist_font() {
    // The zoom stays in effect whether or not it could be remembered; a
    // settings file read only in part is never written back (save_settings
    // refuses it).
    store_setting(std::string(SETTING_FONT_SIZE), static_cast<long long>(font_size));
}

void Editor::_restore_startup_font() {
    if (_on_console) {
        ConsoleFontCtrl* c = console_font_ctrl.get();
        if (!c || !c->available()) return;
        const int current = c->_idx;
        c->_idx = std::clamp(_startup_console_font_idx, 0, static_cast<int>(c->_fonts.size()) - 1);
        const std::string path = c->_fonts[c->_idx].path;
        if (!c->_setfont(path)) c->_ioctl(path);
        c->_idx = current;
        return;
    }
    if (!font_ctrl) return;
    if (font_ctrl->kind() == TERM_KIND_KITTY) font_ctrl->reset();
    else font_ctrl->set_size(_startup_font_size);
}
