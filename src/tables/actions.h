// The remappable shortcuts and the key names the key-bindings file accepts.
#pragma once

#include "core/types.h"
#include "tables/constants.h"
#include "tables/keycodes.h"

#include <array>
#include <optional>
#include <string_view>

struct ActionRow {
    std::string_view action;       // ActionName
    KeyCode key;                   // default key
    std::string_view label;        // how the key-bindings file and help write the default key
    std::string_view description;  // help text and key-file comment
};

// Order matters: it is the order of the help screen's shortcut list and of the
// entries in the key-bindings file.
inline constexpr std::array<ActionRow, 26> ACTION_TABLE = {{
    {"open", 15, "Ctrl O", "Open document"},
    {"insert_document", KEY_CTRL_ALT_O, "Ctrl Alt O", "Document insert at cursor"},
    {"save", 19, "Ctrl S", "Save"},
    {"save_as", KEY_CTRL_ALT_S, "Ctrl Alt S", TITLE_SAVE_AS_ASCII},
    {"exit", 17, "Ctrl Q", "Quit (prompts if unsaved)"},
    {"bold", 2, "Ctrl B", "Bold on/off"},
    {"italic", 9, "Ctrl I", "Italic on/off"},
    {"page_break", 16, "Ctrl P", "Page break (ODT only)"},
    {"find", 6, "Ctrl F", "Find"},
    {"replace", KEY_CTRL_ALT_F, "Ctrl Alt F", "Find & Replace"},
    {"undo", 26, "Ctrl Z", "Undo"},
    {"redo", KEY_CTRL_ALT_Z, "Ctrl Alt Z", "Redo (undo undo)"},
    {"redo_compat", 23, "Ctrl W", "Redo (back-compat)"},
    {"delete_line", 25, "Ctrl Y", "Delete line"},
    {"doc_begin", KEY_CTRL_ALT_B, "Ctrl Alt B", "Beginning of document"},
    {"doc_end", KEY_CTRL_ALT_E, "Ctrl Alt E", "End of document"},
    {"toggle_bars", KEY_CTRL_ALT_H, "Ctrl Alt H", "Hide/show title & status bars"},
    {"zoom_in", 28, "Ctrl \\", "Zoom in"},
    {"zoom_out", 29, "Ctrl ]", "Zoom out"},
    {"zoom_reset", KEY_CTRL_ALT_RBRACKET, "Ctrl Alt ]", "Reset zoom level"},
    {"zoom_reset2", KEY_CTRL_ALT_BACKSLASH, "Ctrl Alt \\", "Reset zoom level"},
    {"select_all", 1, "Ctrl A", "Select everything"},
    {"copy", 3, "Ctrl C", "Copy selection to clipboard"},
    {"cut", 24, "Ctrl X", "Cut selection to clipboard"},
    {"paste", 22, "Ctrl V", "Paste from clipboard"},
    {"mark", 12, "Ctrl L", "Mark/unmark selection anchor"},
}};

struct KeyNameCode {
    std::string_view name;
    KeyCode code;
};

namespace key_names_detail {
// The "+" names; the action labels follow them in KEY_NAME_CODES.
// Only the Ctrl+Alt letters that key decoding can produce are names: a binding
// to any other Ctrl+Alt letter could never fire, so it is refused as unknown.
inline constexpr std::array<KeyNameCode, 37> PLUS_NAMES = {{
    {"Ctrl+A", 1},  {"Ctrl+B", 2},  {"Ctrl+Alt+B", KEY_CTRL_ALT_B},
    {"Ctrl+C", 3},  {"Ctrl+D", 4},  {"Ctrl+E", 5},  {"Ctrl+Alt+E", KEY_CTRL_ALT_E},
    {"Ctrl+F", 6},  {"Ctrl+Alt+F", KEY_CTRL_ALT_F},
    {"Ctrl+G", 7},  {"Ctrl+H", 8},  {"Ctrl+Alt+H", KEY_CTRL_ALT_H},
    {"Ctrl+I", 9},  {"Ctrl+J", 10}, {"Ctrl+K", 11}, {"Ctrl+L", 12}, {"Ctrl+M", 13},
    {"Ctrl+N", 14}, {"Ctrl+O", 15}, {"Ctrl+Alt+O", KEY_CTRL_ALT_O},
    {"Ctrl+P", 16}, {"Ctrl+Q", 17}, {"Ctrl+R", 18},
    {"Ctrl+S", 19}, {"Ctrl+Alt+S", KEY_CTRL_ALT_S},
    {"Ctrl+T", 20}, {"Ctrl+U", 21}, {"Ctrl+V", 22}, {"Ctrl+W", 23}, {"Ctrl+X", 24},
    {"Ctrl+Y", 25}, {"Ctrl+Z", 26}, {"Ctrl+Alt+Z", KEY_CTRL_ALT_Z},
    {"Ctrl+]", 29}, {"Ctrl+\\", 28},
    {"Ctrl+Alt+]", KEY_CTRL_ALT_RBRACKET}, {"Ctrl+Alt+\\", KEY_CTRL_ALT_BACKSLASH},
}};

constexpr std::array<KeyNameCode, PLUS_NAMES.size() + ACTION_TABLE.size()> build() {
    std::array<KeyNameCode, PLUS_NAMES.size() + ACTION_TABLE.size()> out{};
    size_t n = 0;
    for (const auto& e : PLUS_NAMES) out[n++] = e;
    for (const auto& row : ACTION_TABLE) out[n++] = {row.label, row.key};
    return out;
}
}  // namespace key_names_detail

// Every key name a shortcut may be bound to, in the order they were added.
// Names are matched exactly: case, blanks and "+" all count.
inline constexpr auto KEY_NAME_CODES = key_names_detail::build();

// Exact lookup in KEY_NAME_CODES; none when the text is no key name.
constexpr std::optional<KeyCode> key_name_code(std::string_view name) {
    for (const auto& e : KEY_NAME_CODES)
        if (e.name == name) return e.code;
    return std::nullopt;
}
