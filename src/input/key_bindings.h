// The key-bindings file ~/.config/inkwren/keys.conf: a shortcut key for each
// action of ACTION_TABLE, plus the help key and the command key.
#pragma once

#include "core/types.h"

#include <map>
#include <optional>
#include <string>

// The 26 actions in table order with their keys, then "_help_key" and
// "_action_key" when the file was read (absent right after the default file
// was written). Creates the default file when there is none, migrates the
// legacy keys.toml, and reports problems through config_warning. Never fails.
KeyMap load_key_bindings();

// "ESC" (only with allow_esc), "CTRL_SPACE" or "F1".."F19", trimmed and in any
// letter case; none for anything else.
std::optional<KeyCode> parse_special_key_name(const std::string& value, bool allow_esc = true);

// What write_key_bindings_file writes instead of the defaults.
struct KeyBindingOverrides {
    std::map<ActionName, KeyCode> keys;
    std::optional<std::string> help_key_raw;    // written as help_key's value
    std::optional<std::string> action_key_raw;  // written as action_key's value
};

// Writes the whole key-bindings file (atomically). Without overrides it is the
// default file. False when it could not be written; that is already reported.
bool write_key_bindings_file(const std::optional<KeyBindingOverrides>& overrides = std::nullopt);

// The text write_key_bindings_file writes.
std::string compose_key_bindings_text(const std::optional<KeyBindingOverrides>& overrides = std::nullopt);
