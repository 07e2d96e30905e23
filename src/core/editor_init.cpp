// Building the editor: key bindings, fonts, the start document, colours,
// settings, cursor shape and the command-mode table.
#include "core/cursor_shape.h"
#include "core/editor.h"
#include "core/settings_value.h"
#include "files/paths.h"
#include "formats/odt.h"
#include "formats/plain_text.h"
#include "input/key_bindings.h"
#include "input/settings.h"
#include "platform/utf8.h"
#include "tables/keycodes.h"
#include "tables/constants.h"
#include "zoom/font_ctrl.h"

#include <cerrno>
#include <climits>
#include <exception>
#include <sys/stat.h>

namespace {

// The command-mode letters; every lower-case letter also gets its capital.
const std::pair<char, const char*> COMMAND_LETTERS[] = {
    {'?', "about"},       {'t', "typewriter"},   {'q', "exit"},         {'o', "open"},
    {'d', "insert_document"}, {'s', "save"},     {'a', "save_as"},      {'u', "undo"},
    {'w', "redo"},        {'l', "delete_line"},  {'f', "find"},         {'r', "replace"},
    {'k', "special_char"}, {'b', "bold"},        {'i', "italic"},       {'p', "page_break"},
    {'e', "select_all"},  {'m', "mark"},         {'c', "copy"},         {'x', "cut"},
    {'v', "paste"},       {'[', "doc_begin"},    {']', "doc_end"},      {'+', "zoom_in"},
    {'-', "zoom_out"},    {'0', "zoom_reset"},   {'h', "toggle_bars"},  {'*', "fold_all_chapters"},
    {'#', "fold_chapter"},
};

// True when something exists at the path or it cannot be told (the reader
// then reports why); false only when the path names nothing.
bool names_existing_entry(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0) return true;
    return errno != ENOENT && errno != ENOTDIR;
}

int font_size_setting(const SettingsMap& cfg) {
    // A size that is not a whole number (such as "14.5") counts as unset.
    const SettingValue* v = cfg.find(std::string(SETTING_FONT_SIZE));
    const long long* n = v ? std::get_if<long long>(v) : nullptr;
    if (!n || *n < INT_MIN || *n > INT_MAX) return FONT_SIZE_DEFAULT;
    return static_cast<int>(*n);
}

}  // namespace

Editor::Editor(Screen* screen, std::optional<std::string> path) : stdscr(screen) {
    _km = load_key_bindings();
    // Walked in order, so of two entries with one key the later one wins.
    for (const auto& [name, code] : _km) _km_rev[code] = name;

    filepath = std::move(path);

    _on_console = is_linux_console();
    if (_on_console) {
        console_font_ctrl = std::make_unique<ConsoleFontCtrl>();
        font_size = 0;
        _startup_console_font_idx = console_font_ctrl->_idx;
        // Loaded once the first frame is drawn (setfont may take a while).
        _startup_font_pending = true;
    } else {
        font_ctrl = std::make_unique<TerminalFontCtrl>();
        // The size itself is read with the other settings (_complete_settings).
        // Applied once the first frame is drawn: an xterm-like terminal is
        // given a moment to change its size, and the frame need not wait.
        _startup_font_pending = true;
    }

    _load_start_document();
    _report_rescue_file();

    _screen_map.clear();
    _sm_lines.clear();
    _sm_line_starts.clear();
    _map_cache_cols = -1;
    _map_cache_nlines = -1;
    _map_dirty = true;
    _sep_prefix = {0};

    stdscr->start_color();
    stdscr->use_default_colors();
    stdscr->init_pair(PAIR_BAR, COLOR_BLACK_, COLOR_WHITE_);
    stdscr->init_pair(PAIR_PROMPT, COLOR_BLACK_, COLOR_YELLOW_);
    stdscr->init_pair(PAIR_HIGHLIGHT, COLOR_WHITE_, COLOR_BLUE_);
    stdscr->init_pair(PAIR_RULE, COLOR_WHITE_, COLOR_DEFAULT);

    _complete_settings();

    _key_help = KEY_CTRL_SPACE;
    _key_action = 27;
    for (const auto& [name, code] : _km) {
        if (name == "_help_key") _key_help = code;
        if (name == "_action_key") _key_action = code;
    }

    _folded_chapters.clear();
    _action_mode = false;

    for (const auto& [ch, action] : COMMAND_LETTERS) {
        ACTION_MAP[ch] = action;
        if (ch >= 'a' && ch <= 'z') ACTION_MAP[ch - 32] = action;
    }
}

void Editor::_load_start_document() {
    lines = {Text()};
    fmt_lines = {SpanList()};
    pagebreak_lines.clear();
    if (!filepath || filepath->empty()) return;
    const std::string& path = *filepath;
    Text name = utf8_decode_replace(last_component(path));
    // Taken before the read: a change made during it is asked about at the save.
    const FileIdentity identity = file_identity(path);
    if (!names_existing_entry(path)) {
        _known_file = identity;
        message = T("New file: ") + name;
        return;
    }
    try {
        DocumentContent doc = is_plain_text_path(filepath) ? read_plain_text(path) : read_odt(path);
        lines = std::move(doc.lines);
        fmt_lines = std::move(doc.fmt_lines);
        pagebreak_lines = std::move(doc.pagebreak_lines);
        _lost_content = doc.lost_content;
        if (doc.bytes_not_utf8) _non_utf8_file = path;
        _known_file = identity;
        message = T("Opened: ") + name;
    } catch (const std::exception& e) {
        lines = {Text()};
        fmt_lines = {SpanList()};
        pagebreak_lines.clear();
        // _known_file stays empty: the first save here asks before overwriting.
        message = T("Error opening file: ") + error_text(e);
    }
}

// The editor's own reading of the settings at start: the values it keeps,
// and the keys a settings file lacks written back with their defaults. (The
// console font controller reads the file again for its font, and on the
// console _prepare_terminal for the cursor shape.)
void Editor::_complete_settings() {
    SettingsMap cfg = load_settings();
    if (font_ctrl) {
        font_size = font_size_setting(cfg);
        _startup_font_size = font_size;
    }
    bool added = false;
    auto complete = [&](std::string_view key, SettingValue value) {
        if (cfg.contains(std::string(key))) return;
        cfg.set(std::string(key), std::move(value));
        added = true;
    };
    complete(SETTING_CURSOR_TYPE, std::string(CURSOR_BLOCK));
    complete(SETTING_CURSOR_BLINK, true);
    complete(SETTING_TYPEWRITER, std::string(SETTING_NO));
    complete(SETTING_HIDE_DOTFILES, true);
    // This run uses the completed values whether or not they could be
    // written; only a file kept from being written (read in part, or another
    // user's) is told, after exit, by save_settings.
    if (added) save_settings(cfg);

    auto get = [&](std::string_view key) -> const SettingValue& { return *cfg.find(std::string(key)); };
    _cursor_decscusr = cursor_decscusr(ascii_lower(setting_value_text(get(SETTING_CURSOR_TYPE))),
                                       setting_truth(get(SETTING_CURSOR_BLINK)));
    stdscr->curs_set(1);
    _typewriter = setting_is_yes(get(SETTING_TYPEWRITER));
    _hide_dotfiles = setting_truth(get(SETTING_HIDE_DOTFILES));
}
