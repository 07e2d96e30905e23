#include "input/config_fs.h"

#include <filesystem>
#include <sys/stat.h>
#include <system_error>

bool make_config_dir(const std::string& dir, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!ec && std::filesystem::is_directory(dir, ec)) return true;
    if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
    error = ec.message() + ": " + dir;
    return false;
}

