// File-system steps the configuration files share.
#pragma once

#include <string>

// Creates dir and its missing parents; false with the reason when it cannot.
bool make_config_dir(const std::string& dir, std::string& error);

// Whether something (file, directory, ...) stands at path.
bool path_exists(const std::string& path);
