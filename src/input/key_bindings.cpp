/*
 * Reads, writes and migrates the keyboard-shortcut file. load_key_bindings starts from
 * ACTION_TABLE's defaults, first moves a legacy file over when only that exists, and writes the
 * default file when none remains. Otherwise it applies each "name: key" line found by parse_line,
 * appends the two special keys, and reports duplicate shortcuts. write_key_bindings_file and
 * compose_key_bindings_text rebuild the whole file from KEYS_FILE_HEADER plus three lines per
 * action, so hand edits other than the values are not kept.
 */
#include "input/key_bindings.h"
#include "core/ascii.h"

#include "input/config_fs.h"
#include "input/config_text.h"
#include "input/warnings.h"
#include "platform/fs.h"
#include "platform/sys.h"
#include "platform/utf8.h"
#include "tables/actions.h"
#include "tables/constants.h"

#include <array>
#include <unistd.h>

namespace {

constexpr std::array<std::string_view, 28> KEYS_FILE_HEADER = {
    "# Inkwren keyboard shortcuts \u2014 ~/.config/inkwren/keys.conf",
    "# Edit this file and restart Inkwren to remap the Ctrl+key shortcuts.",
    "#",
    "# Format:  action: Key+Name",
    "#",
    "# Valid key names:",
    "#   Ctrl+A  through  Ctrl+Z          (26 combinations)",
    "#   Ctrl+Alt+A  through  Ctrl+Alt+Z  (26 combinations)",
    "#   Ctrl+]",
    "#   Ctrl+\\",
    "#",
    "# Notes:",
    "#   - Key names are case-sensitive: use Ctrl+B, not ctrl+b or CTRL+B.",
    "#   - Assigning the same key to two actions logs a warning on startup",
    "#     and the last assignment wins.",
    "#   - Unknown action names or key names are ignored (warning on stderr).",
    "",
    "[special keys]",
    "# Key that opens the help / shortcut reference screen.",
    "# Valid: ESC  F1-F19  CTRL_SPACE  (default: CTRL_SPACE)",
    "",  // help_key line, filled in
    "",
    "# Key that activates single-letter command mode.",
    "# Valid: ESC  F1-F19  CTRL_SPACE  (default: ESC)",
    "",  // action_key line, filled in
    "",
    "",
    "[shortcuts]",
};
// Indexes of the two empty placeholders in KEYS_FILE_HEADER, counted from 0; they must move with
// any change to the header above them.
constexpr size_t HELP_KEY_LINE = 20;
constexpr size_t ACTION_KEY_LINE = 24;

// One entry per ACTION_TABLE row, in table order; load_key_bindings only overwrites codes in
// place, so this order is the order of the returned map.
KeyMap default_key_map() {
    KeyMap km;
    for (const auto& row : ACTION_TABLE) km.emplace_back(std::string(row.action), row.key);
    return km;
}

bool is_action(const std::string& name) {
    for (const auto& row : ACTION_TABLE) {
        if (row.action == name) return true;
    }
    return false;
}

// How the file writes a key chosen for an action: the label of the action
// whose default it is, else its "+" key name, so no binding is lost.
std::string label_for_code(KeyCode code, std::string_view own_label) {
    // Checking defaults first means a key that is some action's default is written as that
    // action's label, not as a raw key name.
    for (const auto& row : ACTION_TABLE) {
        if (row.key == code) return std::string(row.label);
    }
    for (const auto& e : KEY_NAME_CODES) {
        if (e.code == code) return std::string(e.name);
    }
    return std::string(own_label);
}

struct Entry {
    Text name;
    Text value;
};

// One line of the file as (name, value), or none for a line that holds no entry.
std::optional<Entry> parse_line(const Text& raw, bool colon_first) {
    // Blank lines, '#' and ';' comments and "[section]" headers yield no entry.
    Text line = config_strip(raw);
    if (line.empty() || line[0] == U'#' || line[0] == U';' || line[0] == U'[') return std::nullopt;
    // keys.conf splits at the first ':' and falls back to '='; the legacy format only ever uses
    // '='.
    size_t sep = colon_first ? line.find(U':') : Text::npos;
    if (sep == Text::npos) sep = line.find(U'=');
    if (sep == Text::npos) return std::nullopt;
    Text value = config_strip(line.substr(sep + 1));
    // Strips runs of double quotes at both ends, then of single quotes, so a value of "Ctrl+B"
    // becomes Ctrl+B; a value made only of quote marks becomes empty.
    for (char32_t q : {U'"', U'\''}) {
        size_t a = value.find_first_not_of(q);
        if (a == Text::npos) {
            value.clear();
            break;
        }
        value = value.substr(a, value.find_last_not_of(q) - a + 1);
    }
    return Entry{config_strip(line.substr(0, sep)), value};
}

// keys.toml, the older format: "action = key" lines. Carries the shortcuts
// over (not the special keys) and deletes the old file once the new one is
// written. Says nothing on failure beyond what the writer reports.
void migrate_legacy_keys(const std::string& legacy_path) {
    std::vector<Text> lines;
    try {
        // An unreadable or invalid-UTF-8 legacy file is left in place untouched.
        if (!config_decode_lines(read_regular_file(legacy_path), lines)) return;
    } catch (...) {
        return;
    }
    KeyBindingOverrides overrides;
    // Starting from every default keeps actions absent from the legacy file at their defaults, and
    // makes the map non-empty so compose_key_bindings_text uses it.
    for (const auto& row : ACTION_TABLE) overrides.keys[std::string(row.action)] = row.key;
    for (const Text& raw : lines) {
        throw_if_terminated();
        auto entry = parse_line(raw, false);
        if (!entry) continue;
        std::string name = utf8_encode(entry->name);
        auto code = key_name_code(utf8_encode(entry->value));
        // Unknown action names and unknown keys are dropped without a warning.
        if (is_action(name) && code) overrides.keys[name] = *code;
    }
    // The legacy file is removed only after the new file was written, so a failed write leaves it
    // for the next start.
    if (write_key_bindings_file(overrides)) ::unlink(legacy_path.c_str());
}

void report_conflicts(const KeyMap& km) {
    std::map<KeyCode, std::string> seen;
    for (const auto& [name, code] : km) {
        // Names starting with '_' are the special keys, which are left out of the comparison.
        if (!name.empty() && name[0] == '_') continue;
        auto it = seen.find(code);
        if (it != seen.end()) {
            std::string self = config_quote(utf8_decode_replace(name));
            config_warning("keys.conf conflict: " + self + " and " + config_quote(utf8_decode_replace(it->second)) +
                           " both mapped to the same key, " + self + " wins");
        }
        // Storing the later name means a third action on the same key is reported against the
        // second.
        seen[code] = name;
    }
}

}  // namespace

std::optional<KeyCode> parse_special_key_name(const std::string& value, bool allow_esc) {
    // Decoding, trimming and uppercasing first makes " f1 " and "F1" equal.
    std::string v = ascii_upper(utf8_encode(config_strip(utf8_decode_replace(value))));
    if (v == KEY_TOKEN_ESC) return allow_esc ? std::optional<KeyCode>(27) : std::nullopt;
    if (v == KEY_TOKEN_CTRL_SPACE) return KEY_CTRL_SPACE;
    // A bare "F" is rejected here and "F0" by the check below; leading zeros pass, so "F01" is F1.
    if (v.size() < 2 || v[0] != 'F') return std::nullopt;
    int n = 0;
    for (size_t i = 1; i < v.size(); ++i) {
        if (v[i] < '0' || v[i] > '9') return std::nullopt;
        n = n * 10 + (v[i] - '0');
        if (n > 19) return std::nullopt;
    }
    if (n < 1) return std::nullopt;
    // Example: "f12" becomes "F12", n is 12, and the code is FUNCTION_KEY_CODES[11].
    return FUNCTION_KEY_CODES[n - 1];
}

std::string compose_key_bindings_text(const std::optional<KeyBindingOverrides>& overrides) {
    std::vector<std::string> lines(KEYS_FILE_HEADER.begin(), KEYS_FILE_HEADER.end());
    // Raw special-key texts are written as given, unchecked; load_key_bindings validates them when
    // the file is read back.
    std::string help = overrides && overrides->help_key_raw ? *overrides->help_key_raw : std::string(KEY_TOKEN_CTRL_SPACE);
    std::string action = overrides && overrides->action_key_raw ? *overrides->action_key_raw : std::string(KEY_TOKEN_ESC);
    lines[HELP_KEY_LINE] = "help_key: " + help;
    lines[ACTION_KEY_LINE] = "action_key: " + action;
    // An empty keys map means every action gets its default label.
    bool use_overrides = overrides && !overrides->keys.empty();
    for (const auto& row : ACTION_TABLE) {
        std::string label(row.label);
        if (use_overrides) {
            auto it = overrides->keys.find(std::string(row.action));
            if (it != overrides->keys.end()) label = label_for_code(it->second, row.label);
        }
        lines.push_back("# " + std::string(row.description));
        lines.push_back(std::string(row.action) + ": " + label);
        lines.push_back("");
    }
    std::string text;
    // Every line, the last included, ends in a newline.
    for (const auto& line : lines) text += line + "\n";
    return text;
}

bool write_key_bindings_file(const std::optional<KeyBindingOverrides>& overrides) {
    const auto& paths = config_paths();
    if (!paths) return false;  // no home: no configuration files at all
    std::string err;
    // Any result other than Written counts as failure and is reported with the writer's error
    // text.
    if (write_config_file(paths->keys_path, compose_key_bindings_text(overrides), err) == ConfigWrite::Written)
        return true;
    config_warning("could not write keys.conf: " + err);
    return false;
}

KeyMap load_key_bindings() {
    KeyMap defaults = default_key_map();
    const auto& paths = config_paths();
    if (!paths) return defaults;
    // Migration is tried only when the new file is missing, so a present keys.conf always takes
    // precedence over the legacy one.
    if (!path_exists(paths->keys_path) && path_exists(paths->legacy_keys_path)) {
        migrate_legacy_keys(paths->legacy_keys_path);
    }
    // Still missing means migration failed or there was nothing to migrate; the defaults are
    // returned without the two special-key entries.
    if (!path_exists(paths->keys_path)) {
        write_key_bindings_file();
        return defaults;
    }

    KeyMap km = defaults;
    std::string help_text(KEY_TOKEN_CTRL_SPACE);
    std::string action_text(KEY_TOKEN_ESC);
    std::vector<Text> lines;
    std::optional<std::string> read_error;
    try {
        std::string bytes = read_regular_file(paths->keys_path);
        size_t bad = 0;
        // On invalid UTF-8 the lines before the bad byte are still applied; only the rest of the
        // file is lost.
        if (!config_decode_lines(bytes, lines, &bad)) {
            read_error = "invalid UTF-8 at byte " + std::to_string(bad) + ": " + paths->keys_path;
        }
    } catch (const std::exception& e) {
        read_error = e.what();
    }
    // Lines apply in file order, so of two lines for one action the later wins.
    for (size_t i = 0; i < lines.size(); ++i) {
        throw_if_terminated();  // a huge file must not hold up a signal
        auto entry = parse_line(lines[i], true);
        if (!entry) continue;
        std::string name = utf8_encode(entry->name);
        std::string value = utf8_encode(entry->value);
        std::string where = "keys.conf line " + std::to_string(i + 1) + ": ";
        if (name == "help_key") {
            help_text = value;
        } else if (name == "action_key") {
            action_text = value;
        } else if (!is_action(name)) {
            config_warning(where + "unknown action " + config_quote(entry->name) + ", ignored");
        } else if (auto code = key_name_code(value)) {
            for (auto& [n, c] : km) {
                if (n == name) c = *code;
            }
        } else {
            config_warning(where + "unknown key " + config_quote(entry->value) + " for action " +
                           config_quote(entry->name) + ", keeping default");
        }
    }
    // The read error is reported after the per-line warnings, once.
    if (read_error) config_warning("could not read keys.conf: " + *read_error);

    // An invalid special-key value falls back to the default without a warning.
    km.emplace_back(std::string(KM_HELP_KEY), parse_special_key_name(help_text).value_or(KEY_CTRL_SPACE));
    km.emplace_back(std::string(KM_ACTION_KEY), parse_special_key_name(action_text).value_or(27));
    report_conflicts(km);
    return km;
}
