// Kept apart from the pure path rule: this one asks the system for the home.
#include "platform/sys.h"
#include "tables/constants.h"

namespace {
std::optional<ConfigPaths>& cached() {
    static std::optional<ConfigPaths> paths = config_paths_for_home(home_dir());
    return paths;
}
}  // namespace

const std::optional<ConfigPaths>& config_paths() { return cached(); }

void reload_config_paths() { cached() = config_paths_for_home(home_dir()); }
