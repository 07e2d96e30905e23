// The settings file ~/.config/inkwren/inkwren.conf: "key: value" lines under
// commented sections, read forgivingly and regenerated whole on every save.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

// A setting's value: boolean, integer or text (UTF-8).
using SettingValue = std::variant<bool, long long, std::string>;

// Setting name to value, in order of first insertion; replacing a value keeps
// the key in its place.
class SettingsMap {
public:
    using Entry = std::pair<std::string, SettingValue>;

    const SettingValue* find(const std::string& key) const;
    bool contains(const std::string& key) const { return find(key) != nullptr; }
    void set(const std::string& key, SettingValue value);
    void reserve(size_t n) {
        entries_.reserve(n);
        index_.reserve(n);
    }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    bool operator==(const SettingsMap& other) const { return entries_ == other.entries_; }

private:
    std::vector<Entry> entries_;
    std::unordered_map<std::string, size_t> index_;  // key -> place in entries_
};

// Reads the settings file (migrating the legacy JSON file first when only that
// one exists). Never fails: a missing or unreadable file gives what was read
// before the failure. Fills in no defaults.
SettingsMap load_settings();

// Regenerates the settings file from cfg (through an atomic write). Returns
// false, with the reason in *error, when it could not: the directory or file
// cannot be written, there is no home directory, or the settings file could
// not be read completely earlier in this run (so writing it back would lose
// the part that was not read), or another user owns a link on the way to it,
// the file or its folder (write_config_file: the values then serve this run
// only). Those two refusals are the ones the user is told about, once per run
// each, as a configuration warning on standard error.
bool save_settings(const SettingsMap& cfg, std::string* error = nullptr);
// Sets one key in the settings file, keeping the rest; the result of save_settings.
bool store_setting(const std::string& key, SettingValue value);

// "yes"/"true" (any case) -> true, "no"/"false" -> false, [+-]digits with
// single underscores -> integer, anything else -> the text itself.
SettingValue parse_setting_value(const std::string& raw);

// "yes", "no", decimal digits, or the text unchanged.
std::string setting_value_text(const SettingValue& v);

// Whether a setting reads as "on": a text that is "yes" after trimming (any
// case), or a true boolean, or a non-zero integer.
bool setting_is_yes(const SettingValue& v);

// The settings file's text for cfg, as save_settings writes it.
std::string compose_settings_text(const SettingsMap& cfg);
