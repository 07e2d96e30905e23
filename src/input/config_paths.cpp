// The configuration paths of this process: the pure path rule of the tables
// applied to the home directory the system reports.
#include "input/config_fs.h"
#include "platform/sys.h"

namespace {
std::optional<ConfigPaths>& cached() {
    static std::optional<ConfigPaths> paths = config_paths_for_home(home_dir());
    return paths;
}
}  // namespace

const std::optional<ConfigPaths>& config_paths() { return cached(); }

void reload_config_paths() { cached() = config_paths_for_home(home_dir()); }
