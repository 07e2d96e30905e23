#include "files/rescue.h"

#include "core/editor.h"
#include "files/paths.h"
#include "formats/odt.h"
#include "formats/plain_text.h"
#include "platform/fs.h"
#include "platform/sys.h"
#include "platform/utf8.h"
#include "tables/constants.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace {

constexpr std::string_view UNNAMED_SAVED_NAME = "inkwren.odt";
constexpr std::string_view RESCUE_MARK = ".save";

// The document's permission bits, so that the rescue of a private document
// is private too, but always readable and writable by the user (a read-only
// document must still be rescued); 0666 (less the umask) for a document not
// on disk.
mode_t rescue_mode(const std::optional<std::string>& filepath) {
    struct stat st{};
    if (filepath && !filepath->empty() && ::stat(filepath->c_str(), &st) == 0) return (st.st_mode & 0777) | 0600;
    return 0666;
}

bool newer_than(const struct stat& a, const struct stat& b) {
    if (a.st_mtim.tv_sec != b.st_mtim.tv_sec) return a.st_mtim.tv_sec > b.st_mtim.tv_sec;
    return a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
}

std::string rescue_directory_of(const std::optional<std::string>& filepath) {
    if (!filepath || filepath->empty()) return absolute_normalised("");
    return parent_path(absolute_normalised(*filepath));
}

}  // namespace

std::string rescue_file_name(const std::string& saved_name, int n, size_t name_limit) {
    // The extension is what follows the last dot, when something stands
    // before that dot (".txt" alone is a name, not an extension).
    size_t dot = saved_name.rfind('.');
    if (dot == 0 || dot == std::string::npos) dot = saved_name.size();
    std::string stem = saved_name.substr(0, dot);
    std::string tail(RESCUE_MARK);
    if (n > 0) {
        tail += '.';
        tail += std::to_string(n);
    }
    tail.append(saved_name, dot);
    return utf8_cut(stem, name_limit > tail.size() ? name_limit - tail.size() : 0) + tail;
}

std::string rescue_saved_name(const std::optional<std::string>& filepath) {
    if (!filepath || filepath->empty()) return std::string(UNNAMED_SAVED_NAME);
    std::string name = last_component(*filepath);
    if (is_plain_text_path(filepath) || path_extension(name) == ODT_EXTENSION) return name;
    return name + std::string(ODT_EXTENSION);
}

std::vector<std::string> rescue_directories(const std::optional<std::string>& filepath,
                                            const std::optional<std::string>& home) {
    std::vector<std::string> dirs{rescue_directory_of(filepath)};
    if (home && !home->empty() && absolute_normalised(*home) != dirs.front()) dirs.push_back(absolute_normalised(*home));
    return dirs;
}

std::string reserve_rescue_file(const std::optional<std::string>& filepath, const std::optional<std::string>& home) {
    const std::string saved = rescue_saved_name(filepath);
    const mode_t mode = rescue_mode(filepath);
    std::string reason = "no directory to write the rescue file in";
    for (const std::string& dir : rescue_directories(filepath, home)) {
        for (int n = 0; n < RESCUE_NAME_TRIES; ++n) {
            std::string path = join_path(dir, rescue_file_name(saved, n, name_max(dir)));
            // O_EXCL: never over anything, not even a dangling link.
            int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            if (fd >= 0) {
                ::close(fd);
                return path;
            }
            int err = errno;
            reason = std::string(std::strerror(err)) + ": " + path;
            if (err != EEXIST) break;  // this directory takes no file: try the next one
        }
    }
    throw FsError(reason);
}

std::string write_rescue_file(const DocumentContent& doc, const std::optional<std::string>& filepath,
                              const std::optional<std::string>& home) {
    const std::string path = reserve_rescue_file(filepath, home);
    try {
        if (is_plain_text_path(filepath)) {
            write_plain_text(doc.lines, path);
        } else {
            write_odt(doc.lines, path, std::nullopt, &doc.fmt_lines, &doc.pagebreak_lines);
        }
    } catch (...) {
        ::unlink(path.c_str());
        throw;
    }
    return path;
}

std::optional<std::string> find_rescue_file(const std::optional<std::string>& filepath,
                                            const std::optional<std::string>& home) {
    struct stat doc{};
    const bool doc_exists = filepath && !filepath->empty() && ::stat(filepath->c_str(), &doc) == 0;
    const std::string saved = rescue_saved_name(filepath);
    std::optional<std::string> found;
    struct stat newest{};
    // Wherever a rescue may have gone: beside the document, else the home.
    for (const std::string& dir : rescue_directories(filepath, home)) {
        for (int n = 0; n < RESCUE_NAME_TRIES; ++n) {
            std::string path = join_path(dir, rescue_file_name(saved, n, name_max(dir)));
            struct stat st{};
            if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            if (doc_exists && !newer_than(st, doc)) continue;
            if (!found || newer_than(st, newest)) {
                found = path;
                newest = st;
            }
        }
    }
    return found;
}

void Editor::_report_rescue_file() {
    // An error opening the document says more; it stays.
    if (_unread_start_file) return;
    auto found = find_rescue_file(filepath, home_dir());
    if (!found) return;
    // Beside the document its name says enough; elsewhere (the home) the whole path.
    const bool beside = *found == join_path(rescue_directory_of(filepath), last_component(*found));
    message = U"Rescue file found: " + utf8_decode_replace(beside ? last_component(*found) : *found);
}
