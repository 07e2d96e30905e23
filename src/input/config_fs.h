// File-system steps the configuration files share.
#pragma once

#include "platform/fs.h"
#include "tables/constants.h"

#include <string>

enum class ConfigWrite { Written, Failed, NotOwn };
// Writes a configuration file whole, making its folders where missing, only
// through what belongs to the user the program runs as (write_own_file: the
// folders are checked and made as they are opened, and the file is written in
// the folder checked). Where another user owns a link on the way, the file,
// or the folder it would be made in, or the file has other hard links in a
// folder of another user, nothing is made or written and NotOwn comes back,
// the reason in error ("<path> is a link owned by another user", ...). A
// dotfiles link of the user's own is written through and stays.
ConfigWrite write_config_file(const std::string& path, const std::string& text, std::string& error);

// The configuration paths of this process, fixed from the home directory at
// first use; none without a usable home.
const std::optional<ConfigPaths>& config_paths();
// Recomputes them from the current home directory (for tests that change HOME).
void reload_config_paths();
