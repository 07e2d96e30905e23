#include "platform/fs.h"
#include "platform/sys.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <ctime>
#include <unistd.h>

namespace {

std::string g_failure_for_tests;
void (*g_step_hook)(WriteStep) = nullptr;
bool g_unnamed_files = true;

void step(WriteStep s) {
    if (g_step_hook) g_step_hook(s);
}

constexpr std::string_view RESCUE_MARK = ".save";

[[noreturn]] void fail(int err, const std::string& path) {
    throw FsError(std::string(std::strerror(err)) + ": " + path, err);
}

[[noreturn]] void changed_during_save(const std::string& path) {
    throw FsError(path + " was changed by another program during the save");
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
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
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

// The links followed on the way to a file at most (as the system does): more
// is a loop.
constexpr int MAX_LINKS = 40;

// Follows a chain of symlinks to the file they name (which need not exist),
// so that saving through a link replaces the target, not the link. A chain
// that comes back to a link it passed fails with ELOOP at once; loop then
// says whether that link was the first.
std::string resolve_links(std::string path, FileIdentity::Loop& loop) {
    std::vector<std::pair<dev_t, ino_t>> passed;
    for (int hops = 0;; ++hops) {
        struct stat st{};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        // A chain of MAX_LINKS links still leads somewhere; one link more does not.
        if (hops == MAX_LINKS) fail(ELOOP, path);
        const std::pair<dev_t, ino_t> link{st.st_dev, st.st_ino};
        if (std::find(passed.begin(), passed.end(), link) != passed.end()) {
            loop = link == passed.front() ? FileIdentity::Loop::BackToItself : FileIdentity::Loop::FurtherOn;
            fail(ELOOP, path);
        }
        passed.push_back(link);
        std::string buf(st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 4096, '\0');
        ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
        if (n < 0) fail(errno, path);
        buf.resize(static_cast<size_t>(n));
        path = (!buf.empty() && buf[0] == '/') ? buf : dir_of(path) + "/" + buf;
    }
}

mode_t current_umask() {
    mode_t old = ::umask(022);
    ::umask(old);
    return old;
}

int openat_retrying(int dirfd, const char* name, int flags) {
    int fd;
    do {
        fd = ::openat(dirfd, name, flags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int open_retrying(const char* path, int flags) { return openat_retrying(AT_FDCWD, path, flags); }

// Writes data at the start of the file.
void pwrite_all(int fd, const std::string& data, const std::string& path) {
    for (size_t from = 0; from < data.size();) {
        ssize_t n = ::pwrite(fd, data.data() + from, data.size() - from, static_cast<off_t>(from));
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno, path);
        }
        from += static_cast<size_t>(n);
    }
}

// Writes what a producer hands over to fd from its start on, in blocks, so
// that the content never has to exist whole in memory. Returns its size.
off_t write_produced(int fd, const ContentProducer& produce, const std::string& path) {
    constexpr size_t BLOCK = 1 << 16;
    std::string block;
    block.reserve(BLOCK);
    off_t at = 0;
    auto flush = [&](std::string_view bytes) {
        for (size_t done = 0; done < bytes.size();) {
            ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, at);
            if (n < 0) {
                if (errno == EINTR) continue;
                fail(errno, path);
            }
            done += static_cast<size_t>(n);
            at += n;
        }
    };
    produce([&](std::string_view piece) {
        if (block.size() + piece.size() > BLOCK) {
            flush(block);
            block.clear();
        }
        if (piece.size() >= BLOCK) flush(piece);
        else block.append(piece);
    });
    flush(block);
    return at;
}

// Copies bytes [from, to) of the file src to the same place in dst.
void copy_range(int src, int dst, off_t from, off_t to, const std::string& path) {
    char buf[65536];
    while (from < to) {
        ssize_t n = ::pread(src, buf, static_cast<size_t>(std::min<off_t>(to - from, sizeof buf)), from);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(errno, path);
        if (n == 0) fail(EIO, path);  // the copy is shorter than it was made
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::pwrite(dst, buf + done, static_cast<size_t>(n - done), from + done);
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) fail(errno, path);
            done += w;
        }
        from += n;
    }
}

void fsync_or_fail(int fd, const std::string& path) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) fail(errno, path);
    }
}

// Makes the rename durable in the folder opened as dirfd (which may be an
// O_PATH descriptor). Some file systems refuse fsync on a directory.
void sync_dir(int dirfd) {
    Fd fd(openat_retrying(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.fd < 0) return;
    while (::fsync(fd.fd) != 0 && errno == EINTR) {
    }
}

// The longest file name a folder takes, as pathconf tells it (n), or 255
// when it cannot be told.
size_t name_limit(long n) { return n > 0 ? static_cast<size_t>(n) : 255; }

// The same for the opened folder.
size_t name_max_at(int dirfd) { return name_limit(::fpathconf(dirfd, _PC_NAME_MAX)); }

// The name every temporary of one target starts with: the target's name, cut
// (at a character boundary) so that the whole temporary name fits the
// directory's limit (limit), and a hash of the full name, so that two long names
// sharing their beginning never share temporaries.
std::string temp_prefix(size_t limit, const std::string& base) {
    std::uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : base) h = (h ^ c) * 1099511628211ULL;
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(h));
    std::string tail = "~";
    tail.append(hash).append(".tmp-");
    const size_t fixed = 1 + tail.size() + 6;  // ".", tail, "XXXXXX"
    std::string prefix = ".";
    prefix.append(utf8_cut(base, limit > fixed ? limit - fixed : 0)).append(tail);
    return prefix;
}

// Removes temporaries of this target that a killed save left behind. A save
// in progress holds a lock on its temporary, so only abandoned ones go.
void remove_abandoned_temporaries(int dirfd, const std::string& prefix) {
    const int own = ::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own < 0) return;
    DIR* d = ::fdopendir(own);
    if (!d) {
        ::close(own);
        return;
    }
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
int make_locked_temporary(int dirfd, const std::string& prefix, std::string& tmp) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char noise[6];
        if (::getrandom(noise, sizeof noise, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof noise)) {
            struct timespec now{};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            std::uint64_t h = static_cast<std::uint64_t>(now.tv_nsec) * 2654435761u + ::getpid() + attempt;
            for (unsigned char& c : noise) c = static_cast<unsigned char>(h >>= 5);
        }
        tmp = prefix;
        for (unsigned char c : noise) tmp += letters[c % (sizeof letters - 1)];
        // O_EXCL: never through a link; a name someone put there first is skipped.
        int fd = ::openat(dirfd, tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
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

void open_existing(int dirfd, const std::string& name, const std::string& path, ExistingFile& out) {
    const int base = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = openat_retrying(dirfd, name.c_str(), O_RDWR | base);
    out.readable = fd >= 0;
    if (fd < 0 && errno == EACCES) fd = openat_retrying(dirfd, name.c_str(), O_WRONLY | base);
    // A link put there since the name was looked at is never followed.
    if (fd < 0 && errno == ELOOP) changed_during_save(path);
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

// The file state of an open file, as file_identity gives it.
void take_state(const struct stat& st, FileIdentity& id) {
    id.exists = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.size = st.st_size;
    id.mtime = st.st_mtim;
}

bool same_state_as(const struct stat& st, const FileIdentity& expected) {
    FileIdentity now;
    take_state(st, now);
    return now.same_state(expected);
}

// The folder a target lives in, opened once so that every later step names
// the same folder, whatever is renamed on the way to it.
struct TargetDir {
    Fd fd;
    std::string dir;
    std::string name;
};

TargetDir open_target_dir(const std::string& target, const std::string& path) {
    TargetDir t;
    t.dir = dir_of(target);
    t.name = base_of(target);
    // O_PATH: a folder the user may write but not list serves as well.
    t.fd.reset(open_retrying(t.dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (t.fd.fd < 0) fail(errno, path);
    return t;
}

// Before the rename: what stands under the name is still what the caller
// agreed to replace (the old file, unchanged, or nothing at all).
void check_still_expected(const TargetDir& t, const ExistingFile* old, const FileIdentity* expected,
                          const std::string& path) {
    if (!expected || !old) return;
    struct stat named{}, now{};
    if (::fstatat(t.fd.fd, t.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return;  // gone: the new file takes its place
        fail(errno, path);
    }
    if (named.st_dev != old->st.st_dev || named.st_ino != old->st.st_ino || ::fstat(old->fd.fd, &now) != 0 ||
        !same_state_as(now, *expected))
        changed_during_save(path);
}

// The errors of a link refused because the file system has no hard links.
bool no_hard_links(int err) { return err == EPERM || err == EOPNOTSUPP || err == ENOSYS || err == EMLINK; }

// Puts the finished temporary under the target's name. Where nothing stood
// there when the caller looked, nothing that appeared since is replaced.
void rename_into_place(const TargetDir& t, const std::string& tmp, bool replace_nothing, const std::string& path) {
    if (replace_nothing) {
        if (::renameat2(t.fd.fd, tmp.c_str(), t.fd.fd, t.name.c_str(), RENAME_NOREPLACE) == 0) return;
        if (errno == EEXIST) changed_during_save(path);
        if (errno != EINVAL && errno != ENOSYS) fail(errno, path);
        // A file system without that rename: link, which never replaces, then unlink.
        if (::linkat(t.fd.fd, tmp.c_str(), t.fd.fd, t.name.c_str(), 0) == 0) {
            ::unlinkat(t.fd.fd, tmp.c_str(), 0);
            return;
        }
        if (errno == EEXIST) changed_during_save(path);
        if (!no_hard_links(errno)) fail(errno, path);
        // Nor hard links (FUSE, say): a plain rename once the name is seen free.
        struct stat st{};
        if (::fstatat(t.fd.fd, t.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) changed_during_save(path);
        if (errno != ENOENT) fail(errno, path);
    }
    if (::renameat(t.fd.fd, tmp.c_str(), t.fd.fd, t.name.c_str()) != 0) fail(errno, path);
}

// Replaces the target by a new file renamed over it. Returns false, having
// changed nothing, when that would not keep the file as the user knows it:
// the directory refuses new files while the file itself is writable, or the
// old owner and group, or its extended attributes, cannot be given to the new file.
// On success written holds the new file's state.
bool replace_by_rename(const TargetDir& t, const ExistingFile* old, const ContentProducer& produce,
                       const std::string& path, const FileIdentity* expected, FileIdentity& written) {
    const std::string prefix = temp_prefix(name_max_at(t.fd.fd), t.name);
    remove_abandoned_temporaries(t.fd.fd, prefix);

    std::string tmp;
    Fd fd(make_locked_temporary(t.fd.fd, prefix, tmp));
    if (fd.fd < 0) {
        const int err = errno;
        if (old && (err == EACCES || err == EPERM)) return false;
        // The folder is open and still there: a file system that makes no
        // files in it (/proc) says ENOENT, though nothing is missing.
        struct stat folder{};
        if (err == ENOENT && ::fstat(t.fd.fd, &folder) == 0 && folder.st_nlink > 0)
            throw FsError("The folder takes no new files: " + path, err);
        fail(err, path);
    }
    try {
        if (old) {
            struct stat st{};
            if (::fstat(fd.fd, &st) != 0) fail(errno, path);
            if (((st.st_uid != old->st.st_uid || st.st_gid != old->st.st_gid) &&
                 ::fchown(fd.fd, old->st.st_uid, old->st.st_gid) != 0) ||
                !copy_extended_attributes(old->fd.fd, fd.fd)) {
                fd.reset();
                ::unlinkat(t.fd.fd, tmp.c_str(), 0);
                return false;
            }
        }
        write_produced(fd.fd, produce, path);
        // After the owner: a change of owner clears the set-id bits.
        const mode_t mode = old ? (old->st.st_mode & 07777) : (0666 & ~current_umask());
        if (::fchmod(fd.fd, mode) != 0) fail(errno, path);
        fsync_or_fail(fd.fd, path);
        struct stat done{};
        if (::fstat(fd.fd, &done) != 0) fail(errno, path);
        take_state(done, written);
        int rc = ::close(fd.release());
        if (rc != 0 && errno != EINTR) fail(errno, path);
        if (!g_failure_for_tests.empty()) throw FsError(g_failure_for_tests);
        check_still_expected(t, old, expected, path);
        rename_into_place(t, tmp, expected && !old, path);
    } catch (...) {
        fd.reset();
        ::unlinkat(t.fd.fd, tmp.c_str(), 0);
        throw;
    }
    sync_dir(t.fd.fd);
    return true;
}

// Links and folders of root count as the user's own: root can change them anyway.
bool owned_by_user(const struct stat& st) { return st.st_uid == ::geteuid() || st.st_uid == 0; }

// A folder where nobody else may remove or replace what we put there.
bool folder_is_ours(const struct stat& st) {
    if (!S_ISDIR(st.st_mode) || !owned_by_user(st)) return false;
    return !(st.st_mode & (S_IWGRP | S_IWOTH)) || (st.st_mode & S_ISVTX);
}

// Gives the unnamed file fd the name name in dirfd. linkat never replaces
// anything; /proc serves where linking a descriptor directly needs a privilege.
int link_unnamed(int fd, int dirfd, const std::string& name) {
    if (::linkat(fd, "", dirfd, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    if (errno == EEXIST) return -1;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), dirfd, name.c_str(), AT_SYMLINK_FOLLOW);
}

void write_copy_content(int fd, const ContentProducer& produce, mode_t mode, bool dated_ahead,
                        const std::string& where) {
    write_produced(fd, produce, where);
    if (::fchmod(fd, mode) != 0) fail(errno, where);
    if (dated_ahead) {
        struct timespec times[2]{};
        ::clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec += 24 * 60 * 60;
        times[1] = times[0];
        if (::futimens(fd, times) != 0) fail(errno, where);
    }
    fsync_or_fail(fd, where);
}

// A folder a copy may go to: already opened (fd, which stays the caller's),
// or to be opened by its name.
struct CopyFolder {
    int fd = -1;
    std::string dir;
};

// A copy kept open after it was named: the file, the folder it was named in
// and its name there, so that it goes away from that folder, whatever
// becomes of the folder's name.
struct KeptCopy {
    Fd file;
    Fd dir;
    std::string name;
};

// The rescue copy in one folder. Made complete without a name where the file
// system allows (O_TMPFILE), else under a locked temporary name that is
// linked, checked to be ours, and removed. Returns the path; raises FsError.
// kept, when given, receives the file (open for reading) and its folder.
std::string write_copy_in(const CopyFolder& folder, const std::string& saved_name, const ContentProducer& produce,
                          mode_t mode, bool dated_ahead, KeptCopy* kept) {
    const std::string& dir = folder.dir;
    Fd dirfd(folder.fd >= 0 ? ::fcntl(folder.fd, F_DUPFD_CLOEXEC, 0)
                            : open_retrying(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirfd.fd < 0) fail(errno, dir);
    const size_t limit = name_max_at(dirfd.fd);
    const std::string first = dir + "/" + rescue_file_name(saved_name, 0, limit);

    std::string tmp;  // the temporary's name where there is one
    Fd fd(g_unnamed_files ? ::openat(dirfd.fd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600) : -1);
    if (fd.fd < 0) {
        if (g_unnamed_files && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) fail(errno, first);
        const std::string prefix = temp_prefix(limit, saved_name);
        remove_abandoned_temporaries(dirfd.fd, prefix);
        fd.reset(make_locked_temporary(dirfd.fd, prefix, tmp));
        if (fd.fd < 0) fail(errno, first);
    }
    struct stat own{};
    try {
        write_copy_content(fd.fd, produce, mode, dated_ahead, first);
        if (::fstat(fd.fd, &own) != 0) fail(errno, first);
        step(WriteStep::CopyComplete);
        for (int n = 0; n < RESCUE_NAME_TRIES; ++n) {
            const std::string name = rescue_file_name(saved_name, n, limit);
            int rc = tmp.empty() ? link_unnamed(fd.fd, dirfd.fd, name)
                                 : ::linkat(dirfd.fd, tmp.c_str(), dirfd.fd, name.c_str(), 0);
            if (rc != 0 && errno == EEXIST) continue;
            if (rc != 0) fail(errno, dir + "/" + name);
            struct stat named{};
            if (::fstatat(dirfd.fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_ino != own.st_ino ||
                named.st_dev != own.st_dev) {
                // The temporary's name was swapped before the link: what now
                // stands under the rescue name is not ours.
                ::unlinkat(dirfd.fd, name.c_str(), 0);
                fail(EEXIST, dir + "/" + name);
            }
            if (!tmp.empty()) ::unlinkat(dirfd.fd, tmp.c_str(), 0);
            sync_dir(dirfd.fd);
            step(WriteStep::CopyNamed);
            if (kept) *kept = KeptCopy{std::move(fd), std::move(dirfd), name};
            return dir + "/" + name;
        }
        fail(EEXIST, first);
    } catch (...) {
        if (!tmp.empty()) ::unlinkat(dirfd.fd, tmp.c_str(), 0);
        throw;
    }
}

// The rescue copy in the first folder that takes it (see write_rescue_copy).
std::string write_copy_in_first(const std::vector<CopyFolder>& folders, const std::string& saved_name,
                                const ContentProducer& produce, mode_t mode, bool dated_ahead,
                                std::vector<std::string>* refused, KeptCopy* kept) {
    FsError last("no folder to write a rescue file in");
    for (const CopyFolder& folder : folders) {
        try {
            return write_copy_in(folder, saved_name, produce, mode, dated_ahead, kept);
        } catch (const FsError& e) {
            last = e;
            if (refused) refused->push_back(e.what());
        }
    }
    throw last;
}

std::vector<CopyFolder> folders_by_name(const std::vector<std::string>& dirs) {
    std::vector<CopyFolder> out;
    for (const std::string& dir : dirs) out.push_back(CopyFolder{-1, dir});
    return out;
}

// Why no copy could be made for writing a file in place: where each was
// tried and what stood in the way, never the file itself, which is as it was.
std::string in_place_copy_error(const std::vector<std::string>& refused) {
    std::string text = "No copy for writing in place: ";
    if (refused.empty()) return text + "no folder of yours to put it in";
    for (size_t i = 0; i < refused.size(); ++i) text += (i ? "; " : "") + refused[i];
    return text;
}

// Writes the new content into the file itself (same inode: links, owner and
// mode stay), with a complete copy on disk meanwhile: the content is produced
// once, into the copy, and the file is written from it. On any failure the
// old bytes are put back. Returns the file's state once written.
// The copy goes first beside the file: into the folder of path, found by
// that name (a document's, so that the next start on it finds the copy), or,
// where opened is given, into that folder when it is the user's own; then
// into the home or temporary folder (rescue_folders). shown is what the
// errors call the file.
struct stat write_in_place(ExistingFile& old, const ContentProducer& produce, const std::string& path,
                           const std::string& shown, const TargetDir* opened) {
    // Without the old bytes nothing could be put back.
    if (!old.readable) fail(EACCES, shown);
    const int fd = old.fd.fd;
    std::string before;
    char buf[65536];
    for (off_t at = 0;;) {
        ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno, shown);
        }
        if (n == 0) break;
        before.append(buf, static_cast<size_t>(n));
        at += n;
    }
    std::vector<CopyFolder> folders;
    struct stat opened_st{};
    if (opened && ::fstat(opened->fd.fd, &opened_st) == 0 && folder_is_ours(opened_st))
        folders.push_back(CopyFolder{opened->fd.fd, opened->dir});
    const std::vector<CopyFolder> others = folders_by_name(rescue_folders(opened ? "" : dir_of(path), home_dir()));
    folders.insert(folders.end(), others.begin(), others.end());
    // Named as a document's rescue is (its given name, not that of a link's
    // target), so that the next start on it finds the copy.
    KeptCopy copy;
    std::vector<std::string> refused;
    try {
        write_copy_in_first(folders, base_of(path), produce, (old.st.st_mode & 0777) | 0600, true, &refused, &copy);
    } catch (const FsError& e) {
        // The file-size limit holds for the file as much as for its copy: an
        // ordinary save error of the document.
        if (e.code == EFBIG) fail(EFBIG, shown);
        throw FsError(in_place_copy_error(refused), e.code);
    }
    auto remove_copy = [&copy] { ::unlinkat(copy.dir.fd, copy.name.c_str(), 0); };
    struct stat made{};
    const off_t size = ::fstat(copy.file.fd, &made) == 0 ? made.st_size : -1;
    // A full disk should show before the first old byte is overwritten.
    if (size < 0 || (size > static_cast<off_t>(before.size()) &&
                     ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0 &&
                     (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))) {
        const int err = size < 0 ? EIO : errno;
        remove_copy();
        fail(err, shown);
    }
    try {
        const off_t half = size / 2;
        copy_range(copy.file.fd, fd, 0, half, shown);
        if (!g_failure_for_tests.empty()) throw FsError(g_failure_for_tests);
        step(WriteStep::InPlaceHalf);
        copy_range(copy.file.fd, fd, half, size, shown);
        if (::ftruncate(fd, size) != 0) fail(errno, shown);
        fsync_or_fail(fd, shown);
    } catch (...) {
        bool restored = true;
        try {
            pwrite_all(fd, before, shown);
        } catch (...) {
            restored = false;
        }
        if (::ftruncate(fd, static_cast<off_t>(before.size())) != 0 || ::fsync(fd) != 0) restored = false;
        // Only a file that holds its old bytes again may lose the copy.
        if (restored) remove_copy();
        throw;
    }
    struct stat done{};
    if (::fstat(fd, &done) != 0) fail(errno, shown);
    step(WriteStep::InPlaceComplete);
    remove_copy();
    sync_dir(copy.dir.fd);
    return done;
}

// Writes the content under t.name in the opened folder t: a new file where
// old is null, else over old (opened from t) by a rename, or into the file
// itself where a rename would not keep it as the user knows it (other hard
// links, owner, attributes, a folder that takes no new files). opened: see
// write_in_place. path names the file's copy, shown is what the errors call
// it. written receives the state of the file written.
void write_in_folder(const TargetDir& t, ExistingFile* old, const ContentProducer& produce, const std::string& path,
                     const std::string& shown, const FileIdentity* expected, const TargetDir* opened,
                     FileIdentity& written) {
    if (!old) {
        replace_by_rename(t, nullptr, produce, shown, expected, written);
        return;
    }
    // A rename would cut the file off from its other names.
    if (old->st.st_nlink > 1 || !replace_by_rename(t, old, produce, shown, expected, written))
        take_state(write_in_place(*old, produce, path, shown, opened), written);
}

}  // namespace

ContentProducer producer_of(std::string_view data) {
    return [data](const ByteSink& put) { put(data); };
}

void set_atomic_write_failure_for_tests(const std::string& error_text) { g_failure_for_tests = error_text; }
void set_write_step_hook_for_tests(void (*hook)(WriteStep)) { g_step_hook = hook; }
void set_unnamed_files_for_tests(bool allowed) { g_unnamed_files = allowed; }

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

std::vector<std::string> rescue_folders(const std::string& dir, const std::optional<std::string>& home) {
    std::vector<std::string> out;
    auto add = [&](const std::string& d, bool (*fits)(const struct stat&)) {
        struct stat st{};
        if (d.empty() || ::stat(d.c_str(), &st) != 0 || !fits(st)) return;
        for (const std::string& o : out)
            if (o == d) return;
        out.push_back(d);
    };
    add(dir, folder_is_ours);
    // The home the user was given need not be shut to others, but it must
    // be the user's: another user's home is theirs to read.
    if (home) add(*home, [](const struct stat& st) { return S_ISDIR(st.st_mode) && owned_by_user(st); });
    auto tmpdir = env_get("TMPDIR");
    add(tmpdir && !tmpdir->empty() ? *tmpdir : "/tmp", folder_is_ours);
    return out;
}

std::string write_rescue_copy(const std::vector<std::string>& folders, const std::string& saved_name,
                              const ContentProducer& produce, mode_t mode, bool dated_ahead,
                              std::vector<std::string>* refused) {
    return write_copy_in_first(folders_by_name(folders), saved_name, produce, mode, dated_ahead, refused, nullptr);
}

bool FileIdentity::same_state(const FileIdentity& other) const {
    return exists && other.exists && dev == other.dev && ino == other.ino && size == other.size &&
           mtime.tv_sec == other.mtime.tv_sec && mtime.tv_nsec == other.mtime.tv_nsec;
}

bool FileIdentity::same_as(const FileIdentity& other) const {
    return same_state(other) && is_link == other.is_link && link_target == other.link_target;
}

std::string link_end(const FileIdentity& id) {
    auto resolved = [](const std::string& p) -> std::optional<std::string> {
        char* real = ::realpath(p.c_str(), nullptr);
        if (!real) return std::nullopt;
        std::string out = real;
        std::free(real);
        return out;
    };
    if (auto real = resolved(id.link_target)) return *real;
    // A file that does not exist: its folder resolved, if that exists.
    if (auto folder = resolved(dir_of(id.link_target)))
        return (*folder == "/" ? "" : *folder) + "/" + base_of(id.link_target);
    return id.link_target;
}

LinkProblem link_problem(const FileIdentity& id) {
    switch (id.loop) {
        case FileIdentity::Loop::BackToItself: return {"a link that leads back to itself", "", ""};
        case FileIdentity::Loop::FurtherOn: return {"a link that leads into a loop of links", "", ""};
        case FileIdentity::Loop::None: break;
    }
    const std::string why = std::strerror(id.link_errno ? id.link_errno : ENOENT);
    // A chain given up on the way (too long, or changed while followed).
    if (id.link_target.empty()) return {"a link that cannot be followed (" + why + ")", "", ""};
    if (id.link_errno == ENOENT || id.link_errno == ENOTDIR)
        return {"a link to a file that does not exist: ", link_end(id), ""};
    return {"a link to ", link_end(id), ", which cannot be reached (" + why + ")"};
}

FsError dangling_link_error(const std::string& path, const FileIdentity& id) {
    const LinkProblem p = link_problem(id);
    return FsError(path + " is " + p.before + p.end + p.after, id.link_errno);
}

FileIdentity file_identity(const std::string& path) {
    FileIdentity id;
    struct stat st{};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) return id;
    std::string target = path;
    if (S_ISLNK(st.st_mode)) {
        id.is_link = true;
        try {
            target = resolve_links(path, id.loop);
        } catch (const FsError& e) {
            id.link_errno = e.code;  // a loop, or a link that cannot be read: no file
            return id;
        }
        id.link_target = target;
        if (::stat(target.c_str(), &st) != 0) {
            id.link_errno = errno;
            return id;
        }
    }
    take_state(st, id);
    return id;
}

FileIdentity atomic_write_file(const std::string& path, const std::string& data, const FileIdentity* expected) {
    return atomic_write_file(path, producer_of(data), expected);
}

FileIdentity atomic_write_file(const std::string& path, const ContentProducer& produce,
                               const FileIdentity* expected) {
    if (path.empty()) fail(ENOENT, path);
    const FileIdentity now = file_identity(path);
    if (now.dangling()) throw dangling_link_error(path, now);
    // Through a link only where the caller saw that very link.
    if (expected && (now.is_link != expected->is_link || (now.is_link && now.link_target != expected->link_target)))
        changed_during_save(path);
    const std::string target = now.is_link ? now.link_target : path;
    // What the errors call it: through a link, the file it leads to as well.
    const std::string shown = now.is_link ? path + " (a link to " + link_end(now) + ")" : path;
    TargetDir dir = open_target_dir(target, shown);
    FileIdentity written;
    written.is_link = now.is_link;
    written.link_target = now.link_target;

    struct stat st{};
    if (::fstatat(dir.fd.fd, dir.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) fail(errno, shown);
        if (now.is_link) {
            FileIdentity gone = now;  // the file went since the link was followed
            gone.exists = false;
            gone.link_errno = ENOENT;
            throw dangling_link_error(path, gone);
        }
        write_in_folder(dir, nullptr, produce, path, shown, expected, nullptr, written);
        return written;
    }
    // Something that appeared since: told as a change before opening it can
    // fail for want of permission.
    if (expected && !same_state_as(st, *expected)) changed_during_save(shown);
    if (S_ISDIR(st.st_mode)) fail(EISDIR, shown);
    if (S_ISLNK(st.st_mode)) changed_during_save(shown);
    // Never open a FIFO or a device: refused before anything touches it.
    if (!S_ISREG(st.st_mode)) not_regular(shown);
    ExistingFile old;
    open_existing(dir.fd.fd, dir.name, shown, old);
    if (expected && !same_state_as(old.st, *expected)) changed_during_save(shown);
    write_in_folder(dir, &old, produce, path, shown, expected, nullptr, written);
    return written;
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

size_t name_max(const std::string& dir) { return name_limit(::pathconf(dir.c_str(), _PC_NAME_MAX)); }

namespace {

// A name still to walk. from_link: it comes from a link's target, so it is
// never made; own_name: it is the last name of the path written.
struct WalkName {
    std::string name;
    bool from_link = false;
    bool own_name = false;
    bool made = false;  // the walk made this folder a moment ago
};

// Pushes the names of text on the stack, the first on top.
void push_names(std::vector<WalkName>& todo, const std::string& text, bool from_link) {
    std::vector<WalkName> names;
    for (size_t at = 0; at <= text.size();) {
        size_t slash = text.find('/', at);
        if (slash == std::string::npos) slash = text.size();
        if (slash > at) names.push_back(WalkName{text.substr(at, slash - at), from_link});
        at = slash + 1;
    }
    todo.insert(todo.end(), names.rbegin(), names.rend());
}

// Opens what stands under name in dirfd without following it (a link is
// opened as itself), and looks at the object opened. -1 with errno.
int open_entry(int dirfd, const std::string& name, struct stat& st) {
    step(WriteStep::Walk);
    const int fd = openat_retrying(dirfd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || ::fstat(fd, &st) == 0) return fd;
    const int err = errno;
    ::close(fd);
    errno = err;
    return -1;
}

// The text of the link opened as fd.
std::string read_link(int fd, const struct stat& st, const std::string& path) {
    std::string target(st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 4096, '\0');
    step(WriteStep::Walk);
    const ssize_t n = ::readlinkat(fd, "", target.data(), target.size());
    if (n < 0) fail(errno, path);
    target.resize(static_cast<size_t>(n));
    return target;
}

bool owned_by_other(const struct stat& st) { return !owned_by_user(st); }

}  // namespace

std::optional<ForeignOwner> write_own_file(const std::string& path, const ContentProducer& produce) {
    if (path.empty()) fail(ENOENT, path);
    std::string start = path;
    if (start[0] != '/') {
        char* cwd = ::getcwd(nullptr, 0);
        if (!cwd) fail(errno, path);
        start = std::string(cwd) + "/" + start;
        std::free(cwd);
    }
    std::vector<WalkName> todo;
    push_names(todo, start, false);
    if (!todo.empty()) todo.front().own_name = true;  // the bottom of the stack: the last name

    // The folder reached (opened) and its name as reached ("" is the root).
    TargetDir dir;
    struct stat dir_st{};
    auto go_to_root = [&] {
        dir.fd.reset(open_retrying("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (dir.fd.fd < 0 || ::fstat(dir.fd.fd, &dir_st) != 0) fail(errno, path);
        dir.dir.clear();
    };
    go_to_root();
    int links = 0;
    while (!todo.empty()) {
        const WalkName name = std::move(todo.back());
        todo.pop_back();
        if (name.name == ".") continue;
        const bool last = todo.empty();
        if (name.name == "..") {
            struct stat st{};
            Fd up(open_entry(dir.fd.fd, "..", st));
            if (up.fd < 0) fail(errno, path);
            dir.fd = std::move(up);
            dir_st = st;
            dir.dir.erase(std::min(dir.dir.size(), dir.dir.rfind('/')));
            if (last) fail(EISDIR, path);
            continue;
        }
        const std::string at = dir.dir + "/" + name.name;
        const std::string here = dir.dir.empty() ? "/" : dir.dir;
        struct stat st{};
        Fd entry(open_entry(dir.fd.fd, name.name, st));
        if (entry.fd < 0) {
            if (errno != ENOENT) fail(errno, path);
            // A link is never followed to make a file or folder.
            if (name.from_link) {
                if (last) {
                    FileIdentity gone;
                    gone.is_link = true;
                    gone.link_target = at;
                    gone.link_errno = ENOENT;
                    throw dangling_link_error(path, gone);
                }
                fail(ENOENT, path);
            }
            if (name.made) fail(ENOENT, path);  // made, and gone at once
            if (owned_by_other(dir_st)) return ForeignOwner{ForeignOwner::Folder, here};
            if (last) {
                step(WriteStep::Walk);
                FileIdentity nothing, written;
                dir.name = name.name;
                write_in_folder(dir, nullptr, produce, path, path, &nothing, &dir, written);
                return std::nullopt;
            }
            step(WriteStep::Walk);
            if (::mkdirat(dir.fd.fd, name.name.c_str(), 0777) == 0) sync_dir(dir.fd.fd);
            else if (errno != EEXIST) fail(errno, path);
            // Opened and looked at as any folder on the way.
            WalkName again = name;
            again.made = true;
            todo.push_back(std::move(again));
            continue;
        }
        if (S_ISLNK(st.st_mode)) {
            if (owned_by_other(st)) return ForeignOwner{ForeignOwner::Link, at, name.own_name};
            if (++links > MAX_LINKS) fail(ELOOP, path);
            const std::string target = read_link(entry.fd, st, path);
            if (!target.empty() && target[0] == '/') go_to_root();
            push_names(todo, target, true);
            continue;
        }
        if (!last) {
            if (!S_ISDIR(st.st_mode)) fail(ENOTDIR, path);
            dir.fd = std::move(entry);
            dir_st = st;
            dir.dir = at;
            continue;
        }
        // The file itself, which must be the user's (root's is not).
        if (st.st_uid != ::geteuid()) return ForeignOwner{ForeignOwner::File, at, name.own_name};
        if (S_ISDIR(st.st_mode)) fail(EISDIR, path);
        // Never open a FIFO or a device.
        if (!S_ISREG(st.st_mode)) not_regular(path);
        dir.name = name.name;
        step(WriteStep::Walk);
        ExistingFile old;
        open_existing(dir.fd.fd, dir.name, path, old);
        // Anything but the file looked at is a change.
        if (old.st.st_dev != st.st_dev || old.st.st_ino != st.st_ino) changed_during_save(path);
        // Another user may have linked someone else's file into their folder:
        // written in place, it would change that file.
        if (old.st.st_nlink > 1 && owned_by_other(dir_st))
            return ForeignOwner{ForeignOwner::SharedFile, at, name.own_name};
        FileIdentity seen, written;
        take_state(old.st, seen);
        write_in_folder(dir, &old, produce, path, path, &seen, &dir, written);
        return std::nullopt;
    }
    fail(EISDIR, path);  // the path names the root
}
