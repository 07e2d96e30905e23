// File-system steps the configuration files share.
#pragma once

#include "platform/fs.h"

#include <string>

// Creates dir and its missing parents; false with the reason when it cannot.
bool make_config_dir(const std::string& dir, std::string& error);
