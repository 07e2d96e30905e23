/*
 * Derives the editor's configuration paths from a home directory and tells plain-text documents by
 * extension: is_plain_text_path takes the lower-cased result of path_extension and looks it up in
 * PLAIN_TEXT_EXTENSIONS.
 */
#include "tables/constants.h"
#include "core/ascii.h"

#include <algorithm>

std::optional<ConfigPaths> config_paths_for_home(const std::optional<std::string>& home) {
    if (!home || home->empty()) return std::nullopt;
    // "/home/user/" and "/home/user" name the same folder; "/" stays the root.
    std::string base = *home;
    while (!base.empty() && base.back() == '/') base.pop_back();
    // Trailing slashes are already gone here, so "/home/user/" gives config_dir
    // "/home/user/.config/inkwren", and a home of "/" gives "/.config/inkwren".
    ConfigPaths p;
    p.config_dir = base + "/.config/inkwren";
    p.settings_path = p.config_dir + "/inkwren.conf";
    p.legacy_settings_path = p.config_dir + "/config";
    p.keys_path = p.config_dir + "/keys.conf";
    p.legacy_keys_path = p.config_dir + "/keys.toml";
    return p;
}

std::string path_extension(std::string_view path) {
    size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    std::string_view stem = name.substr(0, dot);
    // An empty or all-dot stem marks a dotfile, not an extension: ".txt" and "..md" give "", while
    // "a.b.TXT" gives ".txt".
    if (stem.find_first_not_of('.') == std::string_view::npos) return {};
    return ascii_lower(std::string(name.substr(dot)));
}

bool is_plain_text_path(const std::optional<std::string>& filepath) {
    if (!filepath || filepath->empty()) return false;
    std::string ext = path_extension(*filepath);
    return std::find(PLAIN_TEXT_EXTENSIONS.begin(), PLAIN_TEXT_EXTENSIONS.end(), ext) !=
           PLAIN_TEXT_EXTENSIONS.end();
}
