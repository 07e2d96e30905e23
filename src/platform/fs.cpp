#include "platform/fs.h"
#include "platform/utf8.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

std::string g_failure_for_tests;

[[noreturn]] void fail(int err, const std::string& path) {
    throw FsError(std::string(std::strerror(err)) + ": " + path);
}

[[noreturn]] void not_regular(const std::string& path) { throw FsError("Not a regular file: " + path); }

// Closes a descriptor however the scope is left.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd(other.fd) { other.fd = -1; }
    ~Fd() { reset(); }
    void reset(int f = -1) {
        if (fd >= 0) ::close(fd);
        fd = f;
    }
    int release() {
        int f = fd;
        fd = -1;
        return f;
    }
};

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

int open_retrying(const char* path, int flags) {
    int fd;
    do {
        fd = ::open(path, flags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Writes data at offset; when fail_halfway is set the write stops after half
// the bytes with the test error (the injected failure of the in-place path).
void pwrite_all(int fd, const std::string& data, const std::string& path, bool fail_halfway = false) {
    const size_t stop = fail_halfway ? data.size() / 2 : data.size();
    size_t done = 0;
    while (done < stop) {
        ssize_t n = ::pwrite(fd, data.data() + done, stop - done, static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno, path);
        }
        done += static_cast<size_t>(n);
    }
    if (fail_halfway) throw FsError(g_failure_for_tests);
}

void fsync_or_fail(int fd, const std::string& path) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) fail(errno, path);
    }
}

// Makes the rename durable. Some file systems refuse fsync on a directory.
void sync_dir(const std::string& dir) {
    Fd fd(open_retrying(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.fd < 0) return;
    while (::fsync(fd.fd) != 0 && errno == EINTR) {
    }
}

// The name every temporary of one target starts with: the target's name, cut
// (at a character boundary) so that the whole temporary name fits the
// directory's limit, and a hash of the full name, so that two long names
// sharing their beginning never share temporaries.
std::string temp_prefix(const std::string& dir, const std::string& base) {
    std::uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : base) h = (h ^ c) * 1099511628211ULL;
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(h));
    std::string tail = "~";
    tail.append(hash).append(".tmp-");
    const size_t fixed = 1 + tail.size() + 6;  // ".", tail, "XXXXXX"
    const size_t limit = name_max(dir);
    std::string prefix = ".";
    prefix.append(utf8_cut(base, limit > fixed ? limit - fixed : 0)).append(tail);
    return prefix;
}

// Removes temporaries of this target that a killed save left behind. A save
// in progress holds a lock on its temporary, so only abandoned ones go.
void remove_abandoned_temporaries(const std::string& dir, const std::string& prefix) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    const int dfd = ::dirfd(d);
    while (struct dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        Fd fd(::openat(dfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat st{};
        if (fd.fd < 0 || ::fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::flock(fd.fd, LOCK_EX | LOCK_NB) == 0) ::unlinkat(dfd, name.c_str(), 0);
    }
    ::closedir(d);
}

// Creates and locks a new temporary. A cleaner that got to it first holds
// its lock or has already removed it; then another one is made. Where the
// file system has no locks the temporary goes unlocked (and no cleaner can
// take it for abandoned).
int make_locked_temporary(const std::string& prefix_path, std::string& tmp) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        tmp = prefix_path + "XXXXXX";
        int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
        if (fd < 0) return -1;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK) return fd;
        } else {
            struct stat st{};
            if (::fstat(fd, &st) != 0 || st.st_nlink > 0) return fd;
        }
        ::close(fd);
    }
    errno = EAGAIN;
    return -1;
}

// The existing destination, opened to prove the user may write it. Opened
// for reading too where allowed, for the in-place write.
struct ExistingFile {
    Fd fd;
    bool readable = false;
    struct stat st{};
};

void open_existing(const std::string& target, const std::string& path, ExistingFile& out) {
    const int base = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = open_retrying(target.c_str(), O_RDWR | base);
    out.readable = fd >= 0;
    if (fd < 0 && errno == EACCES) fd = open_retrying(target.c_str(), O_WRONLY | base);
    if (fd < 0) fail(errno, path);
    out.fd.reset(fd);
    if (::fstat(fd, &out.st) != 0) fail(errno, path);
    if (!S_ISREG(out.st.st_mode)) not_regular(path);
}

// Gives the new file the old one's extended attributes (POSIX ACLs among
// them). False when any of them cannot be read or given.
bool copy_extended_attributes(int from, int to) {
    ssize_t size = ::flistxattr(from, nullptr, 0);
    if (size < 0) return errno == ENOTSUP;
    std::string names(static_cast<size_t>(size), '\0');
    size = ::flistxattr(from, names.data(), names.size());
    if (size < 0) return false;
    names.resize(static_cast<size_t>(size));
    std::string value;
    for (size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
        const char* name = names.c_str() + at;
        ssize_t n = ::fgetxattr(from, name, nullptr, 0);
        if (n < 0) return false;
        value.resize(static_cast<size_t>(n));
        n = ::fgetxattr(from, name, value.data(), value.size());
        if (n < 0 || ::fsetxattr(to, name, value.data(), static_cast<size_t>(n), 0) != 0) return false;
    }
    return true;
}

// Replaces the target by a new file renamed over it. Returns false, having
// changed nothing, when that would not keep the file as the user knows it:
// the directory refuses new files while the file itself is writable, or the
// old owner and group, or its extended attributes, cannot be given to the new file.
bool replace_by_rename(const std::string& target, const ExistingFile* old, const std::string& data,
                       const std::string& path) {
    const std::string dir = dir_of(target);
    const std::string prefix = temp_prefix(dir, base_of(target));
    remove_abandoned_temporaries(dir, prefix);

    std::string tmp;
    Fd fd(make_locked_temporary(dir + "/" + prefix, tmp));
    if (fd.fd < 0) {
        if (old && (errno == EACCES || errno == EPERM)) return false;
        fail(errno, path);
    }
    try {
        if (old) {
            struct stat st{};
            if (::fstat(fd.fd, &st) != 0) fail(errno, path);
            if (((st.st_uid != old->st.st_uid || st.st_gid != old->st.st_gid) &&
                 ::fchown(fd.fd, old->st.st_uid, old->st.st_gid) != 0) ||
                !copy_extended_attributes(old->fd.fd, fd.fd)) {
                fd.reset();
                ::unlink(tmp.c_str());
                return false;
            }
        }
        pwrite_all(fd.fd, data, path);
        // After the owner: a change of owner clears the set-id bits.
        const mode_t mode = old ? (old->st.st_mode & 07777) : (0666 & ~current_umask());
        if (::fchmod(fd.fd, mode) != 0) fail(errno, path);
        fsync_or_fail(fd.fd, path);
        int rc = ::close(fd.release());
        if (rc != 0 && errno != EINTR) fail(errno, path);
        if (!g_failure_for_tests.empty()) throw FsError(g_failure_for_tests);
        if (::rename(tmp.c_str(), target.c_str()) != 0) fail(errno, path);
    } catch (...) {
        fd.reset();
        ::unlink(tmp.c_str());
        throw;
    }
    sync_dir(dir);
    return true;
}

// Writes the new content into the file itself (same inode: links, owner and
// mode stay). On any failure the old bytes are put back.
void write_in_place(ExistingFile& old, const std::string& data, const std::string& path) {
    // Without the old bytes nothing could be put back.
    if (!old.readable) fail(EACCES, path);
    const int fd = old.fd.fd;
    std::string before;
    char buf[65536];
    for (off_t at = 0;;) {
        ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno, path);
        }
        if (n == 0) break;
        before.append(buf, static_cast<size_t>(n));
        at += n;
    }
    // A full disk should show before the first old byte is overwritten.
    if (data.size() > before.size() &&
        ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(data.size())) != 0 &&
        (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) {
        fail(errno, path);
    }
    try {
        pwrite_all(fd, data, path, !g_failure_for_tests.empty());
        if (::ftruncate(fd, static_cast<off_t>(data.size())) != 0) fail(errno, path);
        fsync_or_fail(fd, path);
    } catch (...) {
        try {
            pwrite_all(fd, before, path);
        } catch (...) {
        }
        [[maybe_unused]] int ignored = ::ftruncate(fd, static_cast<off_t>(before.size()));
        ::fsync(fd);
        throw;
    }
}

}  // namespace

void set_atomic_write_failure_for_tests(const std::string& error_text) { g_failure_for_tests = error_text; }

void atomic_write_file(const std::string& path, const std::string& data) {
    if (path.empty()) fail(ENOENT, path);
    const std::string target = resolve_links(path);

    struct stat st{};
    if (::stat(target.c_str(), &st) != 0) {
        if (errno != ENOENT) fail(errno, path);
        replace_by_rename(target, nullptr, data, path);
        return;
    }
    if (S_ISDIR(st.st_mode)) fail(EISDIR, path);
    // Never open a FIFO or a device: refused before anything touches it.
    if (!S_ISREG(st.st_mode)) not_regular(path);
    ExistingFile old;
    open_existing(target, path, old);
    // A rename would cut the file off from its other names.
    if (old.st.st_nlink > 1 || !replace_by_rename(target, &old, data, path)) write_in_place(old, data, path);
}

namespace {

// Opens a file for reading after making sure it is a regular file; its size in st.
Fd open_regular_file(const std::string& path, struct stat& st) {
    // Non-blocking open: opening a FIFO with no writer would otherwise wait forever.
    Fd fd(open_retrying(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.fd < 0) fail(errno, path);
    if (::fstat(fd.fd, &st) != 0) fail(errno, path);
    if (S_ISDIR(st.st_mode)) fail(EISDIR, path);
    if (!S_ISREG(st.st_mode)) not_regular(path);
    int flags = ::fcntl(fd.fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd.fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

void read_blocks(Fd& fd, const std::string& path, const std::function<void(std::string_view)>& take) {
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd.fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno, path);
        }
        if (n == 0) break;
        take(std::string_view(buf, static_cast<size_t>(n)));
    }
}

}  // namespace

std::string read_regular_file(const std::string& path) {
    struct stat st{};
    Fd fd = open_regular_file(path, st);
    std::string out;
    if (st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
    read_blocks(fd, path, [&](std::string_view block) { out.append(block); });
    return out;
}

void read_regular_file_blocks(const std::string& path, const std::function<void(std::string_view)>& take) {
    struct stat st{};
    Fd fd = open_regular_file(path, st);
    read_blocks(fd, path, take);
}

bool path_exists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

size_t name_max(const std::string& dir) {
    long n = ::pathconf(dir.c_str(), _PC_NAME_MAX);
    return n > 0 ? static_cast<size_t>(n) : 255;
}
