#include "platform/fs.h"
#include "support/as_nobody.h"
#include "support/rescue_places.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>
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

    // A dangling link is never followed to create the file it names.
    fs::create_symlink("real/fresh.txt", d.file("dangling"));
    try {
        atomic_write_file(d.file("dangling"), "made");
        FAIL() << "no error";
    } catch (const FsError& e) {
        EXPECT_EQ(std::string(e.what()), d.file("dangling") + " is a link to a file that does not exist: " +
                                             fs::canonical(d.file("real")).string() + "/fresh.txt");
    }
    EXPECT_TRUE(fs::is_symlink(d.file("dangling")));
    EXPECT_FALSE(fs::exists(d.file("real/fresh.txt")));
    EXPECT_EQ(entries_in(d.file("real")), 1u);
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
        std::string leads_to;  // a link: the error names its end too
    } cases[] = {
        {"fifo", "Not a regular file: ", false, ""},
        {"fifo-link", "Not a regular file: ", false, "fifo"},
        {"dir", "Is a directory: ", false, ""},
        {"null", "Not a regular file: ", true, ""},
        {"device-link", "Not a regular file: ", true, "null"},
    };
    const size_t entries = entries_in(d.path());
    for (const Case& c : cases) {
        if (c.needs_device && !have_device) continue;
        const std::string p = d.file(c.name);
        const std::string link =
            c.leads_to.empty() ? "" : " (a link to " + fs::canonical(d.file(c.leads_to)).string() + ")";
        EXPECT_EQ(write_error(p, "text"), c.error + p + link) << c.name;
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

// The content is written as it is produced, in pieces of any size; a
// producer that fails part way (a writer that refuses the document at its
// end, memory that runs out) leaves the old file as it was and nothing
// beside it, by a rename or into the file itself.
TEST(AtomicWrite, ProducedContentIsWrittenWholeOrNotAtAll) {
    RescuePlaces places;
    TempDir d;
    std::string pieces_text;
    const auto pieces = [&](const ByteSink& put) {
        for (int i = 0; i < 3000; ++i) {
            const std::string piece(size_t(i % 97) * 13 + (i % 5 == 0 ? 70000 : 0), char('a' + i % 26));
            put(piece);
        }
    };
    pieces([&](std::string_view b) { pieces_text.append(b); });
    for (bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "into the file itself" : "by a rename");
        const std::string a = d.write("a.txt", "old text");
        if (linked) {
            ASSERT_EQ(::link(a.c_str(), d.file("b.txt").c_str()), 0);
        }
        EXPECT_THROW(atomic_write_file(a,
                                       [&](const ByteSink& put) {
                                           pieces(put);
                                           throw std::bad_alloc();
                                       }),
                     std::bad_alloc);
        EXPECT_EQ(TempDir::read(a), "old text");
        EXPECT_EQ(entries_in(d.path()), linked ? 2u : 1u);
        EXPECT_EQ(entries_in(places.home.path()), 0u);
        atomic_write_file(a, pieces);
        EXPECT_TRUE(TempDir::read(a) == pieces_text);
        if (linked) {
            EXPECT_TRUE(TempDir::read(d.file("b.txt")) == pieces_text);
        }
        EXPECT_EQ(entries_in(d.path()), linked ? 2u : 1u);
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
    TempDirForOrdinaryUser d;
    RescuePlaces places;
    const OrdinaryUser u = ordinary_user();
    if (::geteuid() == 0) places.give_home_to(u.uid, u.gid);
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

namespace {

// The error text of one write over what expected shows, or "" when it succeeded.
std::string guarded_write_error(const std::string& path, const std::string& data, const FileIdentity& expected) {
    try {
        atomic_write_file(path, data, &expected);
        return "";
    } catch (const FsError& e) {
        return e.what();
    }
}

void append(const std::string& path, const std::string& more) {
    std::ofstream(path, std::ios::binary | std::ios::app) << more;
}

}  // namespace

// Whatever happens to a name after its identity was taken tells.
TEST(FileIdentity, TellsAChangedReplacedOrVanishedFile) {
    TempDir d, other;
    const std::string secret = other.write("secret", "root only");
    struct Case {
        const char* name;
        std::function<void(const std::string&)> change;
        bool exists, is_link;
    };
    const Case cases[] = {
        {"appended", [](const std::string& p) { append(p, " and more"); }, true, false},
        {"touched", [](const std::string& p) {
             struct timespec t[2] = {{0, UTIME_OMIT}, {1234567890, 5}};
             ::utimensat(AT_FDCWD, p.c_str(), t, 0);
         }, true, false},
        {"replaced by rename", [&d](const std::string& p) {
             d.write("fresh", "text");  // same size, new inode
             fs::rename(d.file("fresh"), p);
         }, true, false},
        {"removed", [](const std::string& p) { fs::remove(p); }, false, false},
        {"a link put there", [&secret](const std::string& p) {
             fs::remove(p);
             fs::create_symlink(secret, p);
         }, true, true},
        {"a dangling link put there", [&other](const std::string& p) {
             fs::remove(p);
             fs::create_symlink(other.file("nothing"), p);
         }, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string p = d.write("doc.txt", "text");
        const FileIdentity before = file_identity(p);
        ASSERT_TRUE(before.exists);
        EXPECT_FALSE(before.is_link);
        EXPECT_TRUE(file_identity(p).same_as(before));
        c.change(p);
        const FileIdentity after = file_identity(p);
        EXPECT_FALSE(after.same_as(before));
        EXPECT_EQ(after.exists, c.exists);
        EXPECT_EQ(after.is_link, c.is_link);
        EXPECT_EQ(after.dangling(), c.is_link && !c.exists);
        fs::remove(p);
    }
    // A link records where its chain ends; a loop leads nowhere.
    fs::create_symlink(secret, d.file("link"));
    EXPECT_EQ(file_identity(d.file("link")).link_target, secret);
    EXPECT_TRUE(file_identity(d.file("link")).same_state(file_identity(secret)));
    fs::create_symlink(d.file("loop"), d.file("loop"));
    EXPECT_TRUE(file_identity(d.file("loop")).dangling());
    EXPECT_FALSE(file_identity(d.file("none")).exists);
}

// A write over a file whose identity was taken goes ahead only over that very
// file: a change, a link or a new file in its place since is refused with
// everything left as it was.
TEST(AtomicWrite, WritesOnlyOverWhatTheCallerSaw) {
    TempDir d, other;
    const std::string secret = other.write("secret", "root only");
    const std::string p = d.file("doc.txt");
    const std::string changed = p + " was changed by another program during the save";
    struct Case {
        const char* name;
        const char* before;  // nullptr: no file when the identity is taken
        std::function<void()> meanwhile;
        const char* error;  // nullptr: the write goes ahead
    };
    const Case cases[] = {
        {"unchanged", "old", [] {}, nullptr},
        {"appended", "old", [&] { append(p, "theirs"); }, "changed"},
        {"replaced by rename", "old", [&] {
             d.write("x", "new");
             fs::rename(d.file("x"), p);
         }, "changed"},
        {"a link put there", "old", [&] {
             fs::remove(p);
             fs::create_symlink(secret, p);
         }, "changed"},
        {"removed", "old", [&] { fs::remove(p); }, nullptr},
        {"made since", nullptr, [&] { d.write("doc.txt", "theirs"); }, "changed"},
        {"a link made since", nullptr, [&] { fs::create_symlink(secret, p); }, "changed"},
        {"a dangling link made since", nullptr, [&] { fs::create_symlink(other.file("nothing"), p); }, "dangling"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before) d.write("doc.txt", c.before);
        const FileIdentity seen = file_identity(p);
        c.meanwhile();
        const std::string on_disk = fs::exists(p) ? TempDir::read(p) : "";
        const std::string error = guarded_write_error(p, "ours", seen);
        if (!c.error) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(TempDir::read(p), "ours");
        } else {
            EXPECT_EQ(error, std::string(c.error) == "changed"
                                 ? changed
                                 : p + " is a link to a file that does not exist: " +
                                       fs::canonical(other.path()).string() + "/nothing");
            if (fs::exists(p)) {
                EXPECT_EQ(TempDir::read(p), on_disk);
            }
        }
        EXPECT_EQ(TempDir::read(secret), "root only");
        EXPECT_FALSE(fs::exists(other.file("nothing")));
        EXPECT_EQ(entries_in(d.path()), fs::exists(p) || fs::is_symlink(p) ? 1u : 0u);
        fs::remove(p);
    }
}

// A save over a link that fails says where the link leads and what really
// stood in the way: a folder of the kernel's that makes no files is no
// missing file, and a loop of links is a loop.
TEST(AtomicWrite, ErrorsOverALinkNameWhereItLeadsAndWhy) {
    TempDirForOrdinaryUser d;
    fs::create_symlink("self", d.file("self"));
    fs::create_symlink("pong", d.file("ping"));
    fs::create_symlink("ping", d.file("pong"));
    fs::create_symlink("ping", d.file("into-loop"));
    struct Case {
        std::string path, error;
    };
    const Case cases[] = {
        {d.file("self"), d.file("self") + " is a link that leads back to itself"},
        {d.file("ping"), d.file("ping") + " is a link that leads back to itself"},
        {d.file("into-loop"), d.file("into-loop") + " is a link that leads into a loop of links"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(write_error(c.path, "text"), c.error);
        EXPECT_EQ(guarded_write_error(c.path, "text", file_identity(c.path)), c.error);
    }
    EXPECT_EQ(entries_in(d.path()), 4u);

    if (!fs::exists("/proc/self/status")) GTEST_SKIP() << "no /proc here";
    const std::string link = d.file("notes.txt");
    fs::create_symlink("/proc/self/status", link);
    auto status_of = [](pid_t pid) { return "/proc/" + std::to_string(pid) + "/status"; };
    // Root may open the file for writing; the kernel's folder makes no new
    // file beside it, a link or not.
    if (::geteuid() == 0) {
        EXPECT_EQ(write_error(link, "text"),
                  "The folder takes no new files: " + link + " (a link to " + status_of(::getpid()) + ")");
        EXPECT_EQ(write_error("/proc/self/new.txt", "text"), "The folder takes no new files: /proc/self/new.txt");
    }
    auto failure = run_as_ordinary_user([&]() -> std::string {
        const std::string want = "Permission denied: " + link + " (a link to " + status_of(::getpid()) + ")";
        const std::string got = write_error(link, "text");
        return got == want ? "" : "error \"" + got + "\", not \"" + want + "\"";
    });
    if (!failure) GTEST_SKIP() << "cannot drop privileges to an ordinary user here";
    EXPECT_EQ(*failure, "");
    EXPECT_EQ(entries_in(d.path()), 5u);
}

// Someone else's file that the user may not write, put where nothing was: told
// as a change, not as a refused permission.
TEST(AtomicWrite, UnwritableFileMadeSinceIsToldAsAChange) {
    TempDirForOrdinaryUser d;
    ::chmod(d.path().c_str(), 0777);
    const std::string p = d.file("doc.txt");
    const FileIdentity seen = file_identity(p);
    d.write("doc.txt", "theirs");
    ::chmod(p.c_str(), 0444);
    auto failure = run_as_ordinary_user([&]() -> std::string {
        const std::string got = guarded_write_error(p, "ours", seen);
        return got == p + " was changed by another program during the save" ? "" : "error \"" + got + "\"";
    });
    if (!failure) GTEST_SKIP() << "cannot drop privileges to an ordinary user here";
    EXPECT_EQ(*failure, "");
    EXPECT_EQ(TempDir::read(p), "theirs");
}

// A link that was there when the identity was taken is written through, and
// what the write returns is what the next look finds.
TEST(AtomicWrite, AcceptedLinkIsWrittenThroughAndTheResultRemembered) {
    TempDir d, other;
    const std::string real = other.write("real.txt", "old");
    const std::string link = d.file("link.txt");
    fs::create_symlink(real, link);
    const FileIdentity seen = file_identity(link);
    ASSERT_TRUE(seen.is_link);
    const FileIdentity written = atomic_write_file(link, "new", &seen);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(TempDir::read(real), "new");
    EXPECT_TRUE(written.same_as(file_identity(link)));
    // Pointed elsewhere since: refused, neither file touched.
    const std::string elsewhere = other.write("elsewhere.txt", "theirs");
    fs::remove(link);
    fs::create_symlink(elsewhere, link);
    EXPECT_EQ(guarded_write_error(link, "newer", written), link + " was changed by another program during the save");
    EXPECT_EQ(TempDir::read(real), "new");
    EXPECT_EQ(TempDir::read(elsewhere), "theirs");
    // Written in place (hard links) the same holds.
    const std::string hard = d.write("hard.txt", "one");
    ASSERT_EQ(::link(hard.c_str(), d.file("hard2.txt").c_str()), 0);
    const FileIdentity before = file_identity(hard);
    const FileIdentity after = atomic_write_file(hard, "two", &before);
    EXPECT_TRUE(after.same_as(file_identity(hard)));
    EXPECT_EQ(after.ino, before.ino);
    append(hard, "!");
    EXPECT_EQ(guarded_write_error(hard, "three", after), hard + " was changed by another program during the save");
    EXPECT_EQ(TempDir::read(d.file("hard2.txt")), "two!");
}

// A copy past the file-size limit is an ordinary save error of the file
// being saved: the limit holds for it as much as for the copy.
TEST(AtomicWrite, CopyPastTheFileSizeLimitIsToldWithTheDocumentsName) {
    RescuePlaces places;
    TempDir d;
    const std::string a = d.write("big.txt", "old text");
    ASSERT_EQ(::link(a.c_str(), d.file("big2.txt").c_str()), 0);
    set_write_step_hook_for_tests([](WriteStep s) {
        if (s == WriteStep::CopyComplete) throw FsError(std::strerror(EFBIG) + std::string(": /elsewhere/big.save.txt"), EFBIG);
    });
    const std::string error = write_error(a, "new text");
    set_write_step_hook_for_tests(nullptr);
    EXPECT_EQ(error, std::string(std::strerror(EFBIG)) + ": " + a);
    EXPECT_EQ(TempDir::read(a), "old text");
    EXPECT_EQ(entries_in(d.path()), 2u);
    EXPECT_EQ(entries_in(places.home.path()), 0u);
}

// A file written in place with no copy to be had: the error says where the
// copy was tried and why, not that the document failed; the file is as it was.
TEST(AtomicWrite, NoCopyForAnInPlaceWriteIsToldWithWhereItWasTried) {
    RescuePlaces places;
    TempDir d;
    const std::string a = d.write("doc.txt", "old text");
    ASSERT_EQ(::link(a.c_str(), d.file("doc2.txt").c_str()), 0);
    const std::string prefix = "No copy for writing in place: ";

    // Every rescue name taken, in each folder it may go to.
    std::vector<std::string> taken;
    for (const std::string& dir : {d.path(), places.home.path(), places.tmp.path()}) {
        for (int n = 0; n < RESCUE_NAME_TRIES; ++n) std::ofstream(dir + "/" + rescue_file_name("doc.txt", n)) << "";
        taken.push_back(std::string(std::strerror(EEXIST)) + ": " + dir + "/" + rescue_file_name("doc.txt", 0));
    }
    EXPECT_EQ(write_error(a, "new text"), prefix + taken[0] + "; " + taken[1] + "; " + taken[2]);
    EXPECT_EQ(TempDir::read(a), "old text");
    EXPECT_EQ(entries_in(d.path()), 2u + RESCUE_NAME_TRIES);

    // No folder of the user's own: others may write the file's and the
    // temporary folder, and there is no home.
    for (const std::string& dir : {d.path(), places.tmp.path()})
        for (int n = 0; n < RESCUE_NAME_TRIES; ++n) fs::remove(dir + "/" + rescue_file_name("doc.txt", n));
    ::chmod(d.path().c_str(), 0777);
    ::chmod(places.tmp.path().c_str(), 0777);
    sys_overrides().env["HOME"] = places.home.path() + "/none";
    EXPECT_EQ(write_error(a, "new text"), prefix + "no folder of yours to put it in");
    EXPECT_EQ(TempDir::read(a), "old text");
    EXPECT_EQ(entries_in(d.path()), 2u);
    EXPECT_EQ(entries_in(places.tmp.path()), 0u);
}

// A chain of as many links as the system follows leads to its file for the
// save of a document and for the program's own files alike; one link more is
// a loop for both.
TEST(AtomicWrite, BothWritersFollowAsManyLinksAsTheSystem) {
    TempDir d;
    constexpr int KERNEL_LINKS = 40;
    for (int chain : {KERNEL_LINKS, KERNEL_LINKS + 1}) {
        SCOPED_TRACE(chain);
        fs::create_directory(d.file("chain" + std::to_string(chain)));
        const std::string target = d.write("target" + std::to_string(chain), "old");
        std::string next = target;
        for (int i = chain; i >= 1; --i) {
            const std::string link = d.file("chain" + std::to_string(chain) + "/" + std::to_string(i));
            fs::create_symlink(next, link);
            next = link;
        }
        const bool kernel_opens = std::ifstream(next).good();
        EXPECT_EQ(kernel_opens, chain == KERNEL_LINKS);
        const std::string doc_error = write_error(next, "document");
        std::optional<ForeignOwner> refused;
        const std::string own_error = [&] {
            try {
                refused = write_own_file(next, producer_of("settings"));
                return std::string();
            } catch (const FsError& e) {
                return std::string(e.what());
            }
        }();
        EXPECT_FALSE(refused);
        if (kernel_opens) {
            EXPECT_EQ(doc_error, "");
            EXPECT_EQ(own_error, "");
            EXPECT_EQ(TempDir::read(target), "settings");
        } else {
            EXPECT_NE(doc_error, "");
            EXPECT_NE(own_error, "");
            EXPECT_EQ(TempDir::read(target), "old");
        }
        EXPECT_TRUE(fs::is_symlink(next));
    }
}

namespace {

// The error text of one write of a file of the program's own: "" when it was
// written, "refused" with what stood in the way in refused.
std::string own_write_error(const std::string& path, const std::string& data,
                            std::optional<ForeignOwner>* refused = nullptr) {
    try {
        auto owner = write_own_file(path, producer_of(data));
        if (refused) *refused = owner;
        return owner ? "refused" : "";
    } catch (const FsError& e) {
        return e.what();
    }
}

}  // namespace

// Who has a hand on the way to a file the program writes for itself: links
// and files another user owns are named and nothing is written or made, the
// user's own (and root's links) are written through. Run as root, as the
// editor is when another user's HOME is kept; "another user" is made by
// handing things to nobody.
TEST(OwnFileWrite, RefusesTheFirstLinkFileOrFolderOfAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand files to another user";
    const OrdinaryUser other = ordinary_user();
    TempDir d, elsewhere;
    const std::string secret = elsewhere.write("secret", "root only");
    auto theirs = [&](const std::string& p) { ASSERT_EQ(::lchown(p.c_str(), other.uid, other.gid), 0) << p; };
    const std::string mine_dir = d.file("mine"), their_dir = d.file("theirs");
    fs::create_directory(mine_dir);
    fs::create_directory(their_dir);
    theirs(their_dir);
    // Links of both kinds, one after the other, and a folder link.
    d.write("own-target", "");
    fs::create_symlink(d.file("own-target"), d.file("own-link"));
    fs::create_symlink(secret, d.file("their-link"));
    theirs(d.file("their-link"));
    fs::create_symlink(d.file("their-link"), d.file("own-to-theirs"));
    fs::create_symlink("../" + fs::path(d.path()).filename().string() + "/own-link", d.file("relative-own"));
    fs::create_symlink(their_dir, d.file("their-folder-link"));
    theirs(d.file("their-folder-link"));
    fs::create_symlink(mine_dir, d.file("own-folder-link"));
    d.write("their-file", "x");
    theirs(d.file("their-file"));
    fs::create_symlink(d.file("their-file"), d.file("own-to-their-file"));
    // Root's file with a second name in their folder, and one in the user's own.
    ASSERT_EQ(::link(secret.c_str(), d.file("theirs/shared").c_str()), 0);
    fs::create_symlink(d.file("theirs/shared"), d.file("own-to-shared"));
    const std::string hard = d.write("mine/hard", "old");
    ASSERT_EQ(::link(hard.c_str(), d.file("mine/hard2").c_str()), 0);
    fs::create_symlink("loop-b", d.file("loop-a"));
    fs::create_symlink("loop-a", d.file("loop-b"));
    fs::create_symlink(d.file("missing/x"), d.file("own-to-nothing"));
    // Named as reached: through the real folders, should TMPDIR lead through a link.
    const std::string real = fs::canonical(d.path()).string();
    using K = ForeignOwner::Kind;
    struct Case {
        std::string path;
        std::optional<K> kind;
        std::string named;  // what is named when refused, or the error
        bool is_path = false;
        std::string written = {};  // the file that took the content
    };
    const Case cases[] = {
        {d.file("own-link"), std::nullopt, "", false, d.file("own-target")},
        {d.file("relative-own"), std::nullopt, "", false, d.file("own-target")},
        {mine_dir + "/new.conf", std::nullopt, "", false, mine_dir + "/new.conf"},
        {mine_dir + "/a/b/new.conf", std::nullopt, "", false, mine_dir + "/a/b/new.conf"},
        {d.file("own-folder-link") + "/c/new.conf", std::nullopt, "", false, mine_dir + "/c/new.conf"},
        {hard, std::nullopt, "", false, d.file("mine/hard2")},  // written in place
        {d.file("their-link"), K::Link, real + "/their-link", true},
        {d.file("own-to-theirs"), K::Link, real + "/their-link"},
        {d.file("their-folder-link") + "/x.conf", K::Link, real + "/their-folder-link"},
        {d.file("their-file"), K::File, real + "/their-file", true},
        {d.file("own-to-their-file"), K::File, real + "/their-file"},
        {d.file("theirs/shared"), K::SharedFile, real + "/theirs/shared", true},
        {d.file("own-to-shared"), K::SharedFile, real + "/theirs/shared"},
        {their_dir + "/new.conf", K::Folder, real + "/theirs"},
        {their_dir + "/sub/new.conf", K::Folder, real + "/theirs"},
        {mine_dir + "/../theirs/new.conf", K::Folder, real + "/theirs"},
        {d.file("loop-a"), std::nullopt, std::strerror(ELOOP) + std::string(": ") + d.file("loop-a")},
        {d.file("own-to-nothing"), std::nullopt, std::strerror(ENOENT) + std::string(": ") + d.file("own-to-nothing")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::optional<ForeignOwner> got;
        const std::string error = own_write_error(c.path, "new " + c.path, &got);
        ASSERT_EQ(got.has_value(), c.kind.has_value()) << error;
        if (got) {
            EXPECT_EQ(got->kind, *c.kind);
            EXPECT_EQ(got->path, c.named);
            EXPECT_EQ(got->is_path, c.is_path);
        } else if (c.written.empty()) {
            EXPECT_EQ(error, c.named);
        } else {
            EXPECT_EQ(error, "");
            EXPECT_EQ(TempDir::read(c.written), "new " + c.path);
        }
    }
    EXPECT_EQ(TempDir::read(secret), "root only");
    EXPECT_EQ(entries_in(their_dir), 1u);  // nothing made in their folder
    EXPECT_TRUE(fs::is_symlink(d.file("own-link")));
    EXPECT_FALSE(fs::exists(d.file("missing")));
}

// A home that belongs to another user gets no copy of the user's.
TEST(RescueFolders, HomeOnlyWhenItIsTheUsersOwn) {
    RescuePlaces places;
    const std::string home = places.home.path(), tmp = places.tmp.path();
    TempDir doc;
    const std::vector<std::string> all = {doc.path(), home, tmp};
    EXPECT_EQ(rescue_folders(doc.path(), home), all);
    if (::geteuid() != 0) return;
    const OrdinaryUser other = ordinary_user();
    ASSERT_EQ(::chown(home.c_str(), other.uid, other.gid), 0);
    EXPECT_EQ(rescue_folders(doc.path(), home), (std::vector<std::string>{doc.path(), tmp}));
    // Shared with a group, but the user's: still a place for the copy.
    ASSERT_EQ(::chown(home.c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(home.c_str(), 0775), 0);
    EXPECT_EQ(rescue_folders(doc.path(), home), all);
}
