#include "platform/fs.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string g_failure_for_tests;

[[noreturn]] void fail(int err, const std::string& path) {
    throw FsError(std::string(std::strerror(err)) + ": " + path);
}

std::string dir_of(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string base_of(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows a chain of symlinks to the file they name (which need not exist),
// so that saving through a link replaces the target, not the link.
std::string resolve_links(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st{};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string buf(st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 4096, '\0');
        ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
        if (n < 0) fail(errno, path);
        buf.resize(static_cast<size_t>(n));
        path = (!buf.empty() && buf[0] == '/') ? buf : dir_of(path) + "/" + buf;
    }
    fail(ELOOP, path);
}

mode_t current_umask() {
    mode_t old = ::umask(022);
    ::umask(old);
    return old;
}

void write_all(int fd, const std::string& data, const std::string& path) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno, path);
        }
        done += static_cast<size_t>(n);
    }
}

// Makes the rename durable. Some file systems refuse fsync on a directory.
void sync_dir(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    while (::fsync(fd) != 0 && errno == EINTR) {
    }
    ::close(fd);
}

}  // namespace

void set_atomic_write_failure_for_tests(const std::string& error_text) { g_failure_for_tests = error_text; }

void atomic_write_file(const std::string& path, const std::string& data) {
    if (path.empty()) fail(ENOENT, path);
    const std::string target = resolve_links(path);
    const std::string dir = dir_of(target);

    struct stat old{};
    bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) fail(EISDIR, path);
    mode_t mode = exists ? (old.st_mode & 07777) : (0666 & ~current_umask());

    std::string tmp = dir + "/." + base_of(target) + ".tmp-XXXXXX";
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) fail(errno, path);

    try {
        write_all(fd, data, path);
        if (::fchmod(fd, mode) != 0) fail(errno, path);
        // Keeping the owner only works for root; elsewhere it is the user's own file anyway.
        if (exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
            [[maybe_unused]] int ignored = ::fchown(fd, old.st_uid, old.st_gid);
        }
        while (::fsync(fd) != 0) {
            if (errno != EINTR) fail(errno, path);
        }
        int rc = ::close(fd);
        fd = -1;
        if (rc != 0 && errno != EINTR) fail(errno, path);
        if (!g_failure_for_tests.empty()) throw FsError(g_failure_for_tests);
        if (::rename(tmp.c_str(), target.c_str()) != 0) fail(errno, path);
    } catch (...) {
        if (fd >= 0) ::close(fd);
        ::unlink(tmp.c_str());
        throw;
    }
    sync_dir(dir);
}

std::string read_regular_file(const std::string& path) {
    // Non-blocking open: opening a FIFO with no writer would otherwise wait forever.
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) fail(errno, path);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat st{};
    if (::fstat(fd, &st) != 0) fail(errno, path);
    if (S_ISDIR(st.st_mode)) fail(EISDIR, path);
    if (!S_ISREG(st.st_mode)) throw FsError("Not a regular file: " + path);
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);

    std::string out;
    if (st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno, path);
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

bool path_exists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}
