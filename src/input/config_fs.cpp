/*
 * Turns the outcome of write_own_file into one of three results for configuration writes. An empty
 * result means the file was written. A ForeignOwner means nothing was written, and a sentence
 * naming the offending link, file or folder goes into error. Any exception becomes Failed,
 * carrying its message.
 */
#include "input/config_fs.h"

namespace {

// Why path was not the user's own to write.
std::string not_own_reason(const std::string& path, const ForeignOwner& owner) {
    // is_path tells whether the foreign item is path itself or something met on the way to it,
    // named by owner.path.
    switch (owner.kind) {
    case ForeignOwner::Link:
        if (owner.is_path) return path + " is a link owned by another user";
        return path + " leads through " + owner.path + ", a link owned by another user";
    case ForeignOwner::File:
        if (owner.is_path) return path + " is owned by another user";
        return path + " leads to " + owner.path + ", a file owned by another user";
    case ForeignOwner::SharedFile:
        if (owner.is_path) return path + " is a file with other hard links, in a folder owned by another user";
        return path + " leads to " + owner.path + ", a file with other hard links in a folder owned by another user";
    case ForeignOwner::Folder:
        break;
    }
    // Folder leaves the switch to reach this line, so every kind gets a message and the function
    // always returns.
    return path + " would be made in " + owner.path + ", a folder owned by another user";
}

}  // namespace

ConfigWrite write_config_file(const std::string& path, const std::string& text, std::string& error) {
    try {
        if (auto owner = write_own_file(path, producer_of(text))) {
            error = not_own_reason(path, *owner);
            return ConfigWrite::NotOwn;
        }
    } catch (const std::exception& e) {
        error = e.what();
        return ConfigWrite::Failed;
    }
    return ConfigWrite::Written;
}
