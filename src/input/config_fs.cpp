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

namespace {

// Whether a and b are the same directory entry (a link itself, not its end):
// the walk names things by where it reached them, through linked folders too.
bool same_entry(const std::string& a, const std::string& b) {
    struct stat sa{}, sb{};
    return ::lstat(a.c_str(), &sa) == 0 && ::lstat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Why path is not the user's own to write, or nothing.
std::optional<std::string> not_own_reason(const std::string& path) {
    const auto owner = foreign_owner_on_path(path);
    if (!owner) return std::nullopt;
    switch (owner->kind) {
    case ForeignOwner::Link:
        if (same_entry(owner->path, path)) return path + " is a link owned by another user";
        return path + " leads through " + owner->path + ", a link owned by another user";
    case ForeignOwner::File:
        if (same_entry(owner->path, path)) return path + " is owned by another user";
        return path + " leads to " + owner->path + ", a file owned by another user";
    case ForeignOwner::Folder:
        break;
    }
    return path + " would be made in " + owner->path + ", a folder owned by another user";
}

}  // namespace

ConfigWrite write_config_file(const std::string& path, const std::string& text, std::string& error) {
    // Looked at before any folder is made, and again once they are there.
    if (auto why = not_own_reason(path)) {
        error = *why;
        return ConfigWrite::NotOwn;
    }
    if (!make_config_dir(std::filesystem::path(path).parent_path().string(), error)) return ConfigWrite::Failed;
    // The identity first: whatever changes after the look is refused by the write.
    const FileIdentity seen = file_identity(path);
    if (auto why = not_own_reason(path)) {
        error = *why;
        return ConfigWrite::NotOwn;
    }
    try {
        atomic_write_file(path, text, &seen);
    } catch (const std::exception& e) {
        error = e.what();
        return ConfigWrite::Failed;
    }
    return ConfigWrite::Written;
}
