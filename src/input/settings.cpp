#include "input/settings.h"
#include "core/ascii.h"

#include "input/config_fs.h"
#include "input/config_text.h"
#include "input/warnings.h"
#include "platform/fs.h"
#include "platform/sys.h"
#include "platform/utf8.h"
#include "tables/constants.h"

#include <nlohmann/json.hpp>

#include <array>
#include <climits>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unistd.h>

namespace {

// Settings files that could not be read to their end in this run. Writing one
// back would lose the lines that were not read, so it is left alone, and the
// user is told once, or the changes would silently vanish at the next start.
struct UnreadFile {
    std::string reason;
    bool told = false;
};

std::map<std::string, UnreadFile>& unread_settings_files() {
    static std::map<std::string, UnreadFile> files;
    return files;
}

// Settings files left alone in this run because another user has a hand on
// the way to them, each told once.
std::set<std::string>& not_own_settings_told() {
    static std::set<std::string> told;
    return told;
}

// Legacy JSON nested deeper than this is left out of the migration: no
// setting is that deep, and a hostile file gets no line of its whole depth.
constexpr size_t LEGACY_JSON_MAX_DEPTH = 64;

struct LayoutKey {
    std::string_view key;
    std::string_view section;
    std::string_view written_default;
    std::string_view comment1;
    std::string_view comment2;
};

constexpr std::array<LayoutKey, 4> LAYOUT = {{
    {SETTING_CURSOR_TYPE, "display", CURSOR_BLOCK, "Cursor shape sent to the terminal on startup.",
     "Options: block (default)  underline  bar"},
    {SETTING_CURSOR_BLINK, "display", SETTING_YES, "Whether the cursor blinks (terminal controls the rate).",
     "yes (default)  no"},
    {SETTING_TYPEWRITER, "editing", SETTING_NO, "Typewriter mode: cursor stays at the bottom, text scrolls up.",
     "yes  no (default)"},
    {SETTING_HIDE_DOTFILES, "files", SETTING_YES, "Hide files and directories whose names start with a period.",
     "yes (default)  no"},
}};
constexpr std::array<std::string_view, 3> SECTIONS = {"display", "editing", "files"};

bool is_layout_key(const std::string& key) {
    for (const auto& k : LAYOUT) {
        if (key == k.key) return true;
    }
    return false;
}

// [+-]digits with single underscores between digits; none when out of range.
std::optional<long long> parse_integer(const std::string& s) {
    size_t i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    if (i >= s.size()) return std::nullopt;
    unsigned long long v = 0;
    const unsigned long long limit = neg ? 1ULL + LLONG_MAX : static_cast<unsigned long long>(LLONG_MAX);
    bool prev_digit = false;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c == '_') {
            if (!prev_digit || i + 1 >= s.size()) return std::nullopt;
            prev_digit = false;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        unsigned d = c - '0';
        if (v > (limit - d) / 10) return std::nullopt;
        v = v * 10 + d;
        prev_digit = true;
    }
    if (!prev_digit) return std::nullopt;
    if (neg) return v == 1ULL + LLONG_MAX ? LLONG_MIN : -static_cast<long long>(v);
    return static_cast<long long>(v);
}

// The legacy JSON read event by event, its members going straight into the
// settings map. (A parsed ordered object finds each key by a linear search:
// a file of many keys would take time in their square.) A value that is an
// array or object is kept as its compact JSON text, built as it is read.
class LegacyJsonReader final : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit LegacyJsonReader(SettingsMap& cfg) : cfg_(cfg) {}

    bool null() override { return scalar("null", std::string("null")); }
    bool boolean(bool b) override { return scalar(b ? "true" : "false", b); }
    bool number_integer(number_integer_t n) override { return scalar(std::to_string(n), static_cast<long long>(n)); }
    bool number_unsigned(number_unsigned_t n) override {
        std::string digits = std::to_string(n);
        if (n > static_cast<number_unsigned_t>(LLONG_MAX)) return scalar(digits, digits);
        return scalar(digits, static_cast<long long>(n));
    }
    bool number_float(number_float_t x, const string_t&) override {
        std::string text = nlohmann::json(x).dump();
        return scalar(text, text);
    }
    bool string(string_t& s) override {
        // Quoted only inside a structure: a member's own value is the text.
        std::string text = open_.empty() ? std::string() : nlohmann::json(s).dump();
        return scalar(std::move(text), std::move(s));
    }
    bool binary(binary_t&) override { return false; }  // not in JSON text
    bool key(string_t& k) override {
        throw_if_terminated();
        if (skipping_ == 0) (open_.empty() ? top_key_ : open_.back().key) = std::move(k);
        return true;
    }
    bool start_object(std::size_t) override { return start(true); }
    bool start_array(std::size_t) override { return start(false); }
    bool end_object() override { return end(); }
    bool end_array() override { return end(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    // An array or object under a top-level member, its members as JSON text.
    struct Open {
        bool object;
        std::vector<std::pair<std::string, std::string>> members;  // (quoted key, value)
        std::unordered_map<std::string, size_t> index;             // key -> place in members
        std::string key;                                           // of the member being read
    };

    // A scalar: its JSON text inside a structure, its value as a member.
    bool scalar(std::string json_text, SettingValue value) {
        throw_if_terminated();
        if (!in_top_) return false;  // the top level must be an object
        if (skipping_ > 0) return true;
        if (open_.empty()) {
            cfg_.set(top_key_, std::move(value));
        } else {
            add(std::move(json_text));
        }
        return true;
    }

    // Within a structure: another member. Of two members with one key the
    // later value wins, in the earlier one's place, as when parsed whole.
    void add(std::string json_text) {
        Open& o = open_.back();
        if (!o.object) {
            o.members.emplace_back(std::string(), std::move(json_text));
            return;
        }
        auto [it, added] = o.index.try_emplace(o.key, o.members.size());
        if (added) o.members.emplace_back(nlohmann::json(o.key).dump(), std::move(json_text));
        else o.members[it->second].second = std::move(json_text);
    }

    bool start(bool object) {
        throw_if_terminated();
        if (!in_top_) {
            in_top_ = object;
            return object;
        }
        // Deeper than the limit: left out of its parent altogether.
        if (skipping_ > 0 || open_.size() + 1 > LEGACY_JSON_MAX_DEPTH) {
            ++skipping_;
            return true;
        }
        open_.push_back(Open{object, {}, {}, {}});
        return true;
    }

    bool end() {
        throw_if_terminated();
        if (skipping_ > 0) {
            --skipping_;
            return true;
        }
        if (open_.empty()) return true;  // the top-level object
        Open o = std::move(open_.back());
        open_.pop_back();
        std::string text(1, o.object ? '{' : '[');
        for (size_t i = 0; i < o.members.size(); ++i) {
            if (i) text += ',';
            if (o.object) text.append(o.members[i].first).append(":");
            text += o.members[i].second;
        }
        text += o.object ? '}' : ']';
        if (open_.empty()) {
            cfg_.set(top_key_, std::move(text));
        } else {
            add(std::move(text));
        }
        return true;
    }

    SettingsMap& cfg_;
    bool in_top_ = false;
    std::string top_key_;
    std::vector<Open> open_;
    size_t skipping_ = 0;  // depth within a structure being left out
};

// Moves the legacy JSON settings into the settings file; any failure leaves
// the legacy file in place and says nothing. A termination signal ends it
// (the legacy file stays for the next start).
void migrate_legacy_settings(const ConfigPaths& paths) {
    SettingsMap cfg;
    try {
        LegacyJsonReader reader(cfg);
        if (!nlohmann::json::sax_parse(read_regular_file(paths.legacy_settings_path), &reader)) return;
    } catch (const std::exception&) {
        return;
    }
    if (!save_settings(cfg)) return;
    ::unlink(paths.legacy_settings_path.c_str());
}

}  // namespace

const SettingValue* SettingsMap::find(const std::string& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
}

void SettingsMap::set(const std::string& key, SettingValue value) {
    auto [it, added] = index_.try_emplace(key, entries_.size());
    if (added) entries_.emplace_back(key, std::move(value));
    else entries_[it->second].second = std::move(value);
}

SettingValue parse_setting_value(const std::string& raw) {
    std::string low = ascii_lower(raw);
    if (low == "true" || low == SETTING_YES) return true;
    if (low == "false" || low == SETTING_NO) return false;
    if (auto n = parse_integer(raw)) return *n;
    return raw;
}

std::string setting_value_text(const SettingValue& v) {
    if (auto b = std::get_if<bool>(&v)) return std::string(*b ? SETTING_YES : SETTING_NO);
    if (auto n = std::get_if<long long>(&v)) return std::to_string(*n);
    return std::get<std::string>(v);
}

bool setting_is_yes(const SettingValue& v) {
    if (auto b = std::get_if<bool>(&v)) return *b;
    if (auto n = std::get_if<long long>(&v)) return *n != 0;
    return ascii_lower(utf8_encode(config_strip(utf8_decode_replace(std::get<std::string>(v))))) == SETTING_YES;
}

SettingsMap load_settings() {
    SettingsMap cfg;
    const auto& paths = config_paths();
    if (!paths) return cfg;
    if (!path_exists(paths->settings_path) && path_exists(paths->legacy_settings_path)) migrate_legacy_settings(*paths);
    if (!path_exists(paths->settings_path)) return cfg;

    auto unread = [&](std::string reason) {
        // The reason without the path that the warning names anyway.
        const std::string tail = ": " + paths->settings_path;
        if (reason.ends_with(tail)) reason.resize(reason.size() - tail.size());
        unread_settings_files().try_emplace(paths->settings_path, UnreadFile{std::move(reason)});
    };
    std::string bytes;
    try {
        bytes = read_regular_file(paths->settings_path);
    } catch (const std::exception& e) {
        unread(e.what());
        return cfg;
    }
    // Left as UTF-8 line by line: widening a file of a million settings whole
    // would cost four times its size.
    std::vector<std::string_view> lines;
    size_t bad = 0;
    if (!config_byte_lines(bytes, lines, &bad)) unread("invalid UTF-8 at byte " + std::to_string(bad));
    cfg.reserve(lines.size());
    for (std::string_view raw : lines) {
        throw_if_terminated();
        std::string_view line = config_strip_utf8(raw);
        if (line.empty() || line[0] == '#' || line[0] == ';' || line[0] == '[') continue;
        size_t sep = line.find(':');
        if (sep == std::string_view::npos) sep = line.find('=');
        if (sep == std::string_view::npos) continue;
        std::string key(config_strip_utf8(line.substr(0, sep)));
        cfg.set(key, parse_setting_value(std::string(config_strip_utf8(line.substr(sep + 1)))));
    }
    return cfg;
}

std::string compose_settings_text(const SettingsMap& cfg) {
    std::vector<std::string> pieces = {
        "# Inkwren configuration \u2014 ~/.config/inkwren/inkwren.conf",
        "# Edit freely and restart Inkwren to apply changes.",
        "# Format:  key: value   ('#' and ';' start comment lines)",
        "",
    };
    auto join = [](std::string_view a, std::string_view b, std::string_view c = {}) {
        std::string s(a);
        s.append(b).append(c);
        return s;
    };
    for (std::string_view section : SECTIONS) {
        pieces.push_back(join("[", section, "]"));
        for (const auto& k : LAYOUT) {
            if (k.section != section) continue;
            pieces.push_back(join("# ", k.comment1));
            pieces.push_back(join("# ", k.comment2));
            const SettingValue* v = cfg.find(std::string(k.key));
            pieces.push_back(join(k.key, ": ", v ? setting_value_text(*v) : std::string(k.written_default)));
            pieces.push_back("");
        }
        pieces.push_back("");
    }
    bool runtime = false;
    for (const auto& [key, value] : cfg) {
        if (is_layout_key(key)) continue;
        if (!runtime) {
            pieces.push_back("[runtime]");
            pieces.push_back("# Values written automatically by Inkwren \u2014 do not edit by hand.");
            runtime = true;
        }
        pieces.push_back(key + ": " + setting_value_text(value));
    }
    if (runtime) pieces.push_back("");

    std::string text;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i) text += '\n';
        text += pieces[i];
    }
    return text;
}

bool save_settings(const SettingsMap& cfg, std::string* error) {
    std::string err;
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    const auto& paths = config_paths();
    if (!paths) return fail("no home directory");
    if (auto it = unread_settings_files().find(paths->settings_path); it != unread_settings_files().end()) {
        UnreadFile& f = it->second;
        if (!f.told) {
            f.told = true;
            config_warning("settings not saved: " + paths->settings_path + " could not be read completely (" +
                           f.reason + "), so the settings changed in this run were not stored");
        }
        return fail("settings file was not read completely: " + paths->settings_path);
    }
    switch (write_config_file(paths->settings_path, compose_settings_text(cfg), err)) {
    case ConfigWrite::Written:
        return true;
    case ConfigWrite::NotOwn:
        // Told once a run, like a file read in part: every zoom step would
        // say it again.
        if (not_own_settings_told().insert(paths->settings_path).second)
            config_warning("settings not saved: " + err + ", so the settings changed in this run were not stored");
        break;
    case ConfigWrite::Failed:
        break;
    }
    return fail(err);
}

bool store_setting(const std::string& key, SettingValue value) {
    SettingsMap cfg = load_settings();
    cfg.set(key, std::move(value));
    return save_settings(cfg);
}
