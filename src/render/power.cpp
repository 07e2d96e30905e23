/*
 * Reports the power state from a sysfs-style power-supply tree by reading its one-value attribute
 * files. Entries are visited in sorted name order, and the first one that settles the answer wins.
 * A system battery with a status and a capacity always settles it, and a Mains entry settles it
 * only when online. An unreadable tree, or no deciding entry, yields "AC".
 */
#include "render/power.h"

#include "platform/sys.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <filesystem>
#include <optional>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The whole file with surrounding white space removed; none when it cannot be read.
std::optional<std::string> read_attr(const fs::path& dir, const char* name) {
    // O_NONBLOCK keeps the open from waiting on a device-backed file, and O_CLOEXEC keeps the
    // descriptor out of child processes.
    int fd = ::open((dir / name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::string s;
    char buf[256];
    for (;;) {
        ssize_t got = ::read(fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        s.append(buf, static_cast<size_t>(got));
        if (s.size() > 4096) break;  // attribute files are a few bytes
    }
    ::close(fd);
    const char* blanks = " \t\n\r\f\v";
    size_t b = s.find_first_not_of(blanks);
    // An all-blank file yields an empty string, which is distinct from the none returned for an
    // unreadable file.
    if (b == std::string::npos) return std::string();
    size_t e = s.find_last_not_of(blanks);
    return s.substr(b, e - b + 1);
}

}  // namespace

std::string read_power_status_in(const std::string& root) {
    std::error_code ec;
    fs::directory_iterator it(root, ec);
    if (ec) return "AC";
    std::vector<std::string> names;
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return "AC";
        names.push_back(it->path().filename().string());
    }
    if (ec) return "AC";
    // Sorting makes the choice among several supplies independent of the order the directory is
    // listed in.
    std::sort(names.begin(), names.end());

    for (const std::string& name : names) {
        fs::path entry = fs::path(root) / name;
        // An error while checking is treated as not a directory, and that entry is skipped.
        if (!fs::is_directory(entry, ec)) continue;
        auto type = read_attr(entry, "type");
        if (!type) continue;
        if (*type == "Battery") {
            // A wireless mouse or keyboard reports its own battery; only the
            // machine's battery says anything about the power supply.
            auto scope = read_attr(entry, "scope");
            if (scope && *scope == "Device") continue;
            auto status = read_attr(entry, "status");
            if (!status) continue;
            auto capacity = read_attr(entry, "capacity");
            if (!capacity) continue;
            if (*status == "Charging" || *status == "Full") return "AC";
            // For example, a discharging battery whose capacity file holds "57" yields "57%". A
            // battery missing status or capacity was skipped above, so a later entry can still
            // decide.
            return *capacity + "%";
        }
        if (*type == "Mains") {
            auto online = read_attr(entry, "online");
            // An offline Mains entry does not end the scan, so a battery after it can still report
            // its charge.
            if (online && *online == "1") return "AC";
        }
    }
    return "AC";
}

std::string read_power_status() { return read_power_status_in(power_supply_root()); }

std::string power_status_text() { return read_power_status(); }
