// File-system steps the configuration files share.
#pragma once

#include "platform/fs.h"
#include "tables/constants.h"

#include <string>

// Creates dir and its missing parents; false with the reason when it cannot.
bool make_config_dir(const std::string& dir, std::string& error);

// The configuration paths of this process, fixed from the home directory at
// first use; none without a usable home.
const std::optional<ConfigPaths>& config_paths();
// Recomputes them from the current home directory (for tests that change HOME).
void reload_config_paths();
