// Commands by name: the shortcut route of the main loop and command mode.
// Both routes share the commands below; each adds a few names of its own.
#include "core/editor.h"
#include "platform/utf8.h"
#include "tables/constants.h"

#include <map>
#include <string_view>

namespace {

using Handler = void (Editor::*)();

// The commands that both routes run the same way.
const std::map<std::string_view, Handler>& shared_commands() {
    // Built once on first call and kept for the program's life; the string_view keys point at
    // string literals, so they never dangle.
    static const std::map<std::string_view, Handler> table = {
        {"exit", &Editor::do_exit},
        {"open", &Editor::do_open},
        {"insert_document", &Editor::do_insert_document},
        {"save", &Editor::do_save},
        {"save_as", &Editor::do_save_as},
        {"undo", &Editor::do_undo},
        {"redo", &Editor::do_redo},
        {"delete_line", &Editor::delete_line},
        {"find", &Editor::do_find},
        {"replace", &Editor::do_replace},
        {"page_break", &Editor::_command_page_break},
        {"select_all", &Editor::do_select_all},
        {"mark", &Editor::_command_mark},
        {"copy", &Editor::do_copy},
        {"cut", &Editor::do_cut},
        {"paste", &Editor::do_paste},
        {"zoom_in", &Editor::font_increase},
        {"zoom_out", &Editor::font_decrease},
        {"zoom_reset", &Editor::font_reset},
        {"toggle_bars", &Editor::do_toggle_bars},
    };
    return table;
}

// Names only command mode knows.
const std::map<std::string_view, Handler>& command_mode_only() {
    // Reached only from _dispatch_action, and only after the shared route has declined the name.
    static const std::map<std::string_view, Handler> table = {
        {"about", &Editor::do_about},
        {"typewriter", &Editor::do_typewriter_toggle},
        {"special_char", &Editor::do_unicode_picker},
        {"fold_chapter", &Editor::do_fold_chapter},
        {"fold_all_chapters", &Editor::do_fold_all_chapters},
    };
    return table;
}

// Second bindings that only the shortcut route knows.
const std::map<std::string_view, Handler>& shortcut_only() {
    // Reached only from _run_shortcut, so these second bindings do nothing in command mode.
    static const std::map<std::string_view, Handler> table = {
        {"redo_compat", &Editor::do_redo},
        {"zoom_reset2", &Editor::font_reset},
    };
    return table;
}

// Calls the matching member through its pointer-to-member on ed; false for an unknown name lets
// the caller try its next table.
bool run_from(const std::map<std::string_view, Handler>& table, Editor& ed, const ActionName& name) {
    auto it = table.find(name);
    if (it == table.end()) return false;
    (ed.*(it->second))();
    return true;
}

}  // namespace

// Decided by the current file's path alone, not by what the document holds.
bool Editor::_is_plain_text() const { return is_plain_text_path(filepath); }

// With a selection, only the selected text changes and the typing format stays as it was;
// otherwise the bit flips, so with _cur_fmt holding bold, "italic" leaves bold plus italic and
// shows "Italic " followed by WORD_ON.
void Editor::_toggle_format(FormatFlags bit) {
    if (_is_plain_text()) {
        _mid_notice(bit == FMT_BOLD ? MSG_BOLD_PLAIN_TEXT : MSG_ITALIC_PLAIN_TEXT);
        return;
    }
    if (_sel_range()) {
        _apply_fmt_to_selection(bit);
        return;
    }
    _cur_fmt ^= bit;
    Text label = bit == FMT_BOLD ? T("Bold ") : T("Italic ");
    _show_message(label + ((_cur_fmt & bit) ? WORD_ON : WORD_OFF));
}

// Plain text cannot hold a page break, so it gets a notice and the document stays as it was.
void Editor::_command_page_break() {
    if (_is_plain_text()) {
        _mid_notice(MSG_PAGE_BREAK_PLAIN_TEXT);
        return;
    }
    insert_pagebreak();
}

// The same command both starts and ends a selection: with no anchor it drops one at the cursor,
// otherwise it clears the selection.
void Editor::_command_mark() {
    if (!_sel_anchor) {
        _sel_anchor = Pos{cy, cx};
        _show_message(MSG_ANCHOR_SET);
    } else {
        _sel_clear();
        _show_message(MSG_SELECTION_CLEARED);
    }
}

// The format toggles and document jumps are answered here before any table lookup; doc_end puts
// the cursor just past the last character of the last line, and expects lines never to be empty.
bool Editor::_run_shared_command(const ActionName& name) {
    if (name == "bold" || name == "italic") {
        _toggle_format(name == "bold" ? FMT_BOLD : FMT_ITALIC);
        return true;
    }
    if (name == "doc_begin") {
        cy = 0;
        cx = 0;
        return true;
    }
    if (name == "doc_end") {
        cy = static_cast<int>(lines.size()) - 1;
        cx = static_cast<int>(lines.back().size());
        return true;
    }
    return run_from(shared_commands(), *this, name);
}

// Shared names win over the shortcut-only ones, and a name found in neither returns false to the
// caller.
bool Editor::_run_shortcut(const ActionName& name) {
    // The document jumps of the shortcut route leave the typing format alone.
    return _run_shared_command(name) || run_from(shortcut_only(), *this, name);
}

// An unknown name is silently ignored here, since the result of the command-mode lookup is not
// checked.
void Editor::_dispatch_action(const ActionName& action_name) {
    if (_run_shared_command(action_name)) {
        // Typing at the new place continues the formatting found there.
        if (action_name == "doc_begin" || action_name == "doc_end") _sync_cur_fmt();
        return;
    }
    run_from(command_mode_only(), *this, action_name);
}
