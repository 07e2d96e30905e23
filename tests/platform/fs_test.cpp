#include "platform/fs.h"
#include "support/as_nobody.h"
#include "support/rescue_places.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <cstring>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

mode_t mode_of(const std::string& path) {
    struct stat st{};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

size_t entries_in(const std::string& dir) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

struct stat stat_of(const std::string& path) {
    struct stat st{};
    ::lstat(path.c_str(), &st);
    return st;
}

// The error text of one write, or "" when it succeeded.
std::string write_error(const std::string& path, const std::string& data) {
    try {
        atomic_write_file(path, data);
        return "";
    } catch (const FsError& e) {
        return e.what();
    }
}

struct FailureSeamReset {
    ~FailureSeamReset() { set_atomic_write_failure_for_tests(""); }
};

}  // namespace

TEST(AtomicWrite, CreatesAndReplacesLeavingNoTemporary) {
    TempDir d;
    std::string p = d.file("doc.txt");
    atomic_write_file(p, "first");
    EXPECT_EQ(TempDir::read(p), "first");
    mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(mode_of(p), 0666 & ~mask);
    atomic_write_file(p, std::string("x\0y", 3));
    EXPECT_EQ(TempDir::read(p), std::string("x\0y", 3));
    EXPECT_EQ(entries_in(d.path()), 1u);
}

TEST(AtomicWrite, KeepsTheOldFilesMode) {
    TempDir d;
    std::string p = d.write("secret.odt", "old");
    ::chmod(p.c_str(), 0600);
    atomic_write_file(p, "new");
    EXPECT_EQ(mode_of(p), 0600u);
    ::chmod(p.c_str(), 0755);
    atomic_write_file(p, "newer");
    EXPECT_EQ(mode_of(p), 0755u);
    EXPECT_EQ(TempDir::read(p), "newer");
}

TEST(AtomicWrite, WritesThroughSymlinksAndKeepsThem) {
    TempDir d;
    fs::create_directory(d.file("real"));
    std::string target = d.write("real/doc.txt", "old");
    fs::create_symlink("real/doc.txt", d.file("link1"));  // relative
    fs::create_symlink(d.file("link1"), d.file("link2"));  // absolute, to a link
    atomic_write_file(d.file("link2"), "new");
    EXPECT_TRUE(fs::is_symlink(d.file("link2")));
    EXPECT_TRUE(fs::is_symlink(d.file("link1")));
    EXPECT_EQ(TempDir::read(target), "new");
    EXPECT_EQ(entries_in(d.path()), 3u);
    EXPECT_EQ(entries_in(d.file("real")), 1u);

    // A dangling link creates its target.
    fs::create_symlink("real/fresh.txt", d.file("dangling"));
    atomic_write_file(d.file("dangling"), "made");
    EXPECT_TRUE(fs::is_symlink(d.file("dangling")));
    EXPECT_EQ(TempDir::read(d.file("real/fresh.txt")), "made");
}

TEST(AtomicWrite, FailureBeforeRenameLeavesOldFileByteIdentical) {
    TempDir d;
    FailureSeamReset reset;
    std::string old(100000, 'a');
    old[500] = '\0';
    std::string p = d.write("doc.odt", old);
    set_atomic_write_failure_for_tests("No space left on device: " + p);
    try {
        atomic_write_file(p, "short");
        FAIL() << "no error";
    } catch (const FsError& e) {
        EXPECT_EQ(std::string(e.what()), "No space left on device: " + p);
    }
    EXPECT_EQ(TempDir::read(p), old);
    EXPECT_EQ(entries_in(d.path()), 1u);
}

TEST(AtomicWrite, RefusesMissingFolderAndDirectoryTarget) {
    TempDir d;
    EXPECT_THROW(atomic_write_file(d.file("no/such/doc.txt"), "x"), FsError);
    fs::create_directory(d.file("dir"));
    EXPECT_THROW(atomic_write_file(d.file("dir"), "x"), FsError);
    EXPECT_TRUE(fs::is_directory(d.file("dir")));
    EXPECT_EQ(entries_in(d.path()), 1u);
}

TEST(ReadRegularFile, ReadsBytesAndRefusesEverythingElse) {
    TempDir d;
    std::string data(200000, 'z');
    data[7] = '\0';
    EXPECT_EQ(read_regular_file(d.write("f", data)), data);
    EXPECT_EQ(read_regular_file(d.write("empty", "")), "");

    // None of these may block or be read.
    ASSERT_EQ(::mkfifo(d.file("fifo").c_str(), 0600), 0);
    fs::create_directory(d.file("dir"));
    struct Case {
        std::string path, error;
    } cases[] = {
        {d.file("fifo"), "Not a regular file: " + d.file("fifo")},
        {"/dev/zero", "Not a regular file: /dev/zero"},
        {d.file("dir"), "Is a directory: " + d.file("dir")},
        {d.file("missing"), "No such file or directory: " + d.file("missing")},
    };
    for (const auto& c : cases) {
        try {
            read_regular_file(c.path);
            ADD_FAILURE() << c.path << " was read";
        } catch (const FsError& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
}

TEST(AtomicWrite, RefusesWhatIsNotARegularFileAndTouchesNothing) {
    TempDir d;
    ASSERT_EQ(::mkfifo(d.file("fifo").c_str(), 0644), 0);
    ::symlink("fifo", d.file("fifo-link").c_str());
    fs::create_directory(d.file("dir"));
    // A device node of our own, so that a fault can never replace a real one.
    const bool have_device = ::mknod(d.file("null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
    if (!have_device) std::cerr << "note: cannot make a device node here; its cases are skipped\n";
    ::symlink(d.file("null").c_str(), d.file("device-link").c_str());

    struct Case {
        std::string name, error;
        bool needs_device;
    } cases[] = {
        {"fifo", "Not a regular file: ", false},
        {"fifo-link", "Not a regular file: ", false},
        {"dir", "Is a directory: ", false},
        {"null", "Not a regular file: ", true},
        {"device-link", "Not a regular file: ", true},
    };
    const size_t entries = entries_in(d.path());
    for (const Case& c : cases) {
        if (c.needs_device && !have_device) continue;
        const std::string p = d.file(c.name);
        EXPECT_EQ(write_error(p, "text"), c.error + p) << c.name;
        EXPECT_EQ(entries_in(d.path()), entries) << c.name;
    }
    EXPECT_TRUE(S_ISFIFO(stat_of(d.file("fifo")).st_mode));
    EXPECT_TRUE(S_ISLNK(stat_of(d.file("fifo-link")).st_mode));
    if (have_device) {
        EXPECT_TRUE(S_ISCHR(stat_of(d.file("null")).st_mode));
    }
}

TEST(AtomicWrite, KeepsOwnerGroupAndModeOfSomeoneElsesFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can save a file owned by another user";
    TempDir d;
    const OrdinaryUser u = ordinary_user();
    std::string p = d.write("theirs.txt", "old");
    ASSERT_EQ(::chown(p.c_str(), u.uid, u.gid), 0);
    ASSERT_EQ(::chmod(p.c_str(), 0640), 0);
    atomic_write_file(p, "new");
    struct stat st = stat_of(p);
    EXPECT_EQ(st.st_uid, u.uid);
    EXPECT_EQ(st.st_gid, u.gid);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(TempDir::read(p), "new");
}

TEST(AtomicWrite, FileWithOtherHardLinksIsWrittenInPlace) {
    RescuePlaces places;
    TempDir d;
    struct Case {
        std::string old_text, new_text;
    } cases[] = {
        {"a rather long old text", "short"},
        {"old", "a new text longer than the old one"},
        {"", "from nothing"},
        {"to nothing", ""},
    };
    for (const Case& c : cases) {
        std::string a = d.write("a.txt", c.old_text);
        ASSERT_EQ(::link(a.c_str(), d.file("b.txt").c_str()), 0);
        ::chmod(a.c_str(), 0604);
        const ino_t inode = stat_of(a).st_ino;
        atomic_write_file(a, c.new_text);
        EXPECT_EQ(TempDir::read(a), c.new_text);
        EXPECT_EQ(TempDir::read(d.file("b.txt")), c.new_text);
        EXPECT_EQ(stat_of(a).st_ino, inode);
        EXPECT_EQ(stat_of(a).st_nlink, 2u);
        EXPECT_EQ(stat_of(a).st_mode & 07777, 0604u);
        EXPECT_EQ(entries_in(d.path()), 2u);
        EXPECT_EQ(entries_in(places.home.path()), 0u);
        fs::remove(a);
        fs::remove(d.file("b.txt"));
    }
}

TEST(AtomicWrite, FailedInPlaceWritePutsTheOldBytesBack) {
    RescuePlaces places;
    TempDir d;
    FailureSeamReset reset;
    std::string big(300000, 'o');
    big[1000] = '\0';
    struct Case {
        std::string old_text, new_text;
    } cases[] = {
        {big, "short new text"},
        {"short old text", std::string(300000, 'n')},
        {"same length!", "SAME LENGTH?"},
    };
    for (const Case& c : cases) {
        std::string a = d.write("a.odt", c.old_text);
        ASSERT_EQ(::link(a.c_str(), d.file("b.odt").c_str()), 0);
        set_atomic_write_failure_for_tests("Input/output error: " + a);
        EXPECT_EQ(write_error(a, c.new_text), "Input/output error: " + a);
        set_atomic_write_failure_for_tests("");
        EXPECT_EQ(TempDir::read(a), c.old_text);
        EXPECT_EQ(stat_of(a).st_nlink, 2u);
        EXPECT_EQ(entries_in(d.path()), 2u);
        fs::remove(a);
        fs::remove(d.file("b.odt"));
    }
}

TEST(AtomicWrite, LongestNamesCanBeSavedAgain) {
    TempDir d;
    std::string cjk;
    for (int i = 0; i < 85; ++i) cjk += "\xe6\x96\x87";  // 255 bytes of three-byte characters
    const std::string names[] = {
        std::string(251, 'n') + ".txt",
        cjk,
        std::string(240, 'x') + "\xc3\xa9\xc3\xa9\xc3\xa9" + ".odt" + "\xc3\xa9",  // 253 bytes, two-byte ones
    };
    for (const std::string& name : names) {
        const std::string p = d.file(name);
        EXPECT_EQ(write_error(p, "first"), "") << name.size();
        EXPECT_EQ(write_error(p, "second"), "") << name.size();
        EXPECT_EQ(TempDir::read(p), "second");
    }
    EXPECT_EQ(entries_in(d.path()), 3u);
}

TEST(AtomicWrite, NextSaveRemovesTheTemporaryOfAKilledSave) {
    TempDir d;
    std::string p = d.write("novel.txt", "old");
    // The child is killed by the file-size limit in the middle of its write.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        struct rlimit core{0, 0}, size{4096, 4096};
        ::setrlimit(RLIMIT_CORE, &core);
        ::setrlimit(RLIMIT_FSIZE, &size);
        ::signal(SIGXFSZ, SIG_DFL);
        try {
            atomic_write_file(p, std::string(100000, 'x'));
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);
    ASSERT_EQ(entries_in(d.path()), 2u);
    EXPECT_EQ(TempDir::read(p), "old");
    std::string left;
    for (const auto& e : fs::directory_iterator(d.path()))
        if (e.path() != p) left = e.path();

    // A temporary that a save still holds is left alone.
    int held = ::open(left.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    atomic_write_file(p, "new");
    EXPECT_TRUE(fs::exists(left));
    ::close(held);

    // Another file's name that merely looks alike stays too.
    std::string other = d.write("." + std::string("other.txt~0123456789abcdef.tmp-abcdef"), "");
    atomic_write_file(p, "newer");
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::exists(other));
    EXPECT_EQ(TempDir::read(p), "newer");
    EXPECT_EQ(entries_in(d.path()), 2u);
}

TEST(AtomicWrite, AsAnOrdinaryUser) {
    TempDir d;
    RescuePlaces places;
    const OrdinaryUser u = ordinary_user();
    if (::geteuid() == 0) places.give_home_to(u.uid, u.gid);
    ::chmod(d.path().c_str(), 0755);
    // Set up as the owner would: a writable folder of the user's, a folder
    // the user may not write, and a shared file that belongs to root.
    fs::create_directory(d.file("own"));
    fs::create_directory(d.file("locked"));
    std::string readonly = d.write("own/readonly.txt", "keep");
    std::string shared = d.write("own/shared.txt", "shared old");
    std::string inlocked = d.write("locked/doc.txt", "locked old");
    if (::geteuid() == 0) {
        for (const std::string& p : {d.file("own"), d.file("locked"), readonly, inlocked})
            ASSERT_EQ(::chown(p.c_str(), u.uid, u.gid), 0);
    }
    ::chmod(readonly.c_str(), 0444);
    ::chmod(shared.c_str(), 0666);
    ::chmod(d.file("locked").c_str(), 0555);
    const struct stat shared_before = stat_of(shared);
    const ino_t locked_inode = stat_of(inlocked).st_ino;

    struct Case {
        std::string path, data, error, after;
    };
    const Case cases[] = {
        {readonly, "changed", "Permission denied: " + readonly, "keep"},
        {inlocked, "locked new", "", "locked new"},
        {d.file("locked/new.txt"), "x", "Permission denied: " + d.file("locked/new.txt"), ""},
        {shared, "shared new", "", "shared new"},
    };
    auto failure = run_as_ordinary_user([&]() -> std::string {
        std::string out;
        for (const Case& c : cases) {
            std::string got = write_error(c.path, c.data);
            if (got != c.error) out += c.path + ": error \"" + got + "\", expected \"" + c.error + "\"\n";
        }
        return out;
    });
    ::chmod(d.file("locked").c_str(), 0755);
    if (!failure) GTEST_SKIP() << "cannot drop privileges to an ordinary user here";
    EXPECT_EQ(*failure, "");
    for (const Case& c : cases) EXPECT_EQ(TempDir::read(c.path), c.after) << c.path;
    EXPECT_EQ(stat_of(readonly).st_mode & 07777, 0444u);
    EXPECT_EQ(stat_of(inlocked).st_ino, locked_inode);
    const struct stat shared_after = stat_of(shared);
    EXPECT_EQ(shared_after.st_uid, shared_before.st_uid);
    EXPECT_EQ(shared_after.st_gid, shared_before.st_gid);
    EXPECT_EQ(shared_after.st_mode & 07777, 0666u);
    EXPECT_EQ(entries_in(d.file("own")), 2u);
    EXPECT_EQ(entries_in(d.file("locked")), 1u);
    EXPECT_EQ(entries_in(places.home.path()), 0u);  // the copy meanwhile went there
}

// Extended attributes belong to the file as the user knows it: a POSIX ACL
// that shares the file with a colleague, or a note of the desktop's, must
// survive a save as the mode and owner do.
TEST(AtomicWrite, KeepsExtendedAttributesAndAcls) {
    TempDir d;
    std::string p = d.write("shared.txt", "old");
    ::chmod(p.c_str(), 0664);
    // version 2; user::rw-, user:65534:rw-, group::r--, mask::rw-, other::r--
    auto entry = [](uint16_t tag, uint16_t perm, uint32_t id) {
        std::string e(8, '\0');
        std::memcpy(e.data(), &tag, 2);
        std::memcpy(e.data() + 2, &perm, 2);
        std::memcpy(e.data() + 4, &id, 4);
        return e;
    };
    const uint32_t version = 2;
    std::string acl(reinterpret_cast<const char*>(&version), 4);
    acl += entry(0x01, 6, UINT32_MAX) + entry(0x02, 6, 65534) + entry(0x04, 4, UINT32_MAX) +
           entry(0x10, 6, UINT32_MAX) + entry(0x20, 4, UINT32_MAX);
    if (::setxattr(p.c_str(), "user.note", "keep", 4, 0) != 0 ||
        ::setxattr(p.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
        GTEST_SKIP() << "no extended attributes or ACLs on this file system";
    }
    auto attr = [&](const char* name) {
        char buf[256];
        ssize_t n = ::getxattr(p.c_str(), name, buf, sizeof buf);
        return n < 0 ? std::string("(none)") : std::string(buf, static_cast<size_t>(n));
    };
    const std::string acl_before = attr("system.posix_acl_access");
    const mode_t mode_before = mode_of(p);
    atomic_write_file(p, "new");
    EXPECT_EQ(TempDir::read(p), "new");
    EXPECT_EQ(attr("user.note"), "keep");
    EXPECT_EQ(attr("system.posix_acl_access"), acl_before);
    EXPECT_EQ(mode_of(p), mode_before);
    EXPECT_EQ(entries_in(d.path()), 1u);
}
