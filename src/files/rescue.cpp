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

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace {

constexpr std::string_view UNNAMED_SAVED_NAME = "inkwren.odt";
constexpr std::string_view PLAIN_FALLBACK_EXTENSION = ".txt";

// The document's permission bits, so that the rescue of a private document
// is private too, but always readable and writable by the user (a read-only
// document must still be rescued); 0666 (less the umask) for a document not
// on disk.
mode_t rescue_mode(const std::optional<std::string>& filepath) {
    struct stat st{};
    if (filepath && !filepath->empty() && ::stat(filepath->c_str(), &st) == 0) return (st.st_mode & 0777) | 0600;
    mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

bool newer_than(const struct stat& a, const struct stat& b) {
    if (a.st_mtim.tv_sec != b.st_mtim.tv_sec) return a.st_mtim.tv_sec > b.st_mtim.tv_sec;
    return a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
}

std::string rescue_directory_of(const std::optional<std::string>& filepath) {
    if (!filepath || filepath->empty()) return absolute_normalised("");
    return parent_path(absolute_normalised(*filepath));
}

// The name a plain-text rescue takes when the document's writer refuses it.
std::string plain_fallback_name(const std::string& saved) {
    return saved.substr(0, saved.size() - path_extension(saved).size()) + std::string(PLAIN_FALLBACK_EXTENSION);
}

// Every name a rescue of the document may stand under, before the ".save"
// numbering: its rescue in its own format, as plain text, and the copy a save
// into the file itself keeps meanwhile (the document's own name).
std::vector<std::string> rescued_names(const std::optional<std::string>& filepath) {
    std::vector<std::string> names{rescue_saved_name(filepath)};
    auto add = [&](const std::string& n) {
        if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    };
    add(plain_fallback_name(names.front()));
    if (filepath && !filepath->empty()) add(last_component(*filepath));
    return names;
}

}  // namespace

std::string rescue_saved_name(const std::optional<std::string>& filepath) {
    if (!filepath || filepath->empty()) return std::string(UNNAMED_SAVED_NAME);
    std::string name = last_component(*filepath);
    if (is_plain_text_path(filepath) || path_extension(name) == ODT_EXTENSION) return name;
    return name + std::string(ODT_EXTENSION);
}

std::vector<std::string> rescue_directories(const std::optional<std::string>& filepath,
                                            const std::optional<std::string>& home) {
    std::optional<std::string> home_abs;
    if (home && !home->empty()) home_abs = absolute_normalised(*home);
    return rescue_folders(rescue_directory_of(filepath), home_abs);
}

std::string write_rescue_file(const DocumentContent& doc, const std::optional<std::string>& filepath,
                              const std::optional<std::string>& home, std::vector<std::string>* refused) {
    const std::string saved = rescue_saved_name(filepath);
    const std::vector<std::string> folders = rescue_directories(filepath, home);
    const mode_t mode = rescue_mode(filepath);
    // Written as it is made: a rescue needs no room for a second copy of the document.
    if (!is_plain_text_path(filepath)) {
        // Folders that refused the package are told only when it is written
        // or none takes it: plain text tries them all again.
        std::vector<std::string> refused_odt;
        auto tell = [&] {
            if (refused) refused->insert(refused->end(), refused_odt.begin(), refused_odt.end());
        };
        try {
            std::string path = write_rescue_copy(
                folders, saved, odt_package_producer(doc.lines, std::nullopt, &doc.fmt_lines, &doc.pagebreak_lines),
                mode, false, &refused_odt);
            tell();
            return path;
        } catch (const FsError&) {
            tell();
            throw;  // no folder takes it: plain text would fare no better
        } catch (const std::exception&) {
            // The ODT writer refused the document, or memory ran short for
            // it: the words matter more than their formatting.
        }
        return write_rescue_copy(folders, plain_fallback_name(saved), plain_text_producer(doc.lines), mode, false,
                                 refused);
    }
    return write_rescue_copy(folders, saved, plain_text_producer(doc.lines), mode, false, refused);
}

std::optional<std::string> find_rescue_file(const std::optional<std::string>& filepath,
                                            const std::optional<std::string>& home) {
    struct stat doc{};
    const bool doc_exists = filepath && !filepath->empty() && ::stat(filepath->c_str(), &doc) == 0;
    std::optional<std::string> found;
    struct stat newest{};
    for (const std::string& dir : rescue_directories(filepath, home)) {
        const size_t limit = name_max(dir);
        for (const std::string& saved : rescued_names(filepath)) {
            for (int n = 0; n < RESCUE_NAME_TRIES; ++n) {
                std::string path = join_path(dir, rescue_file_name(saved, n, limit));
                struct stat st{};
                // Only a file of ours: anyone may put names into the temporary folder.
                if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
                if (doc_exists && !newer_than(st, doc)) continue;
                if (!found || newer_than(st, newest)) {
                    found = path;
                    newest = st;
                }
            }
        }
    }
    return found;
}

void Editor::_report_rescue_file() {
    // Even when the document could not be read: the rescue may be the only
    // complete copy of it left (a save into the file itself cut short).
    auto found = find_rescue_file(filepath, home_dir());
    if (!found) return;
    // Beside the document its name says enough; elsewhere (the home) the whole path.
    const bool beside = *found == join_path(rescue_directory_of(filepath), last_component(*found));
    message = U"Rescue file found: " + utf8_decode_replace(beside ? last_component(*found) : *found);
}
