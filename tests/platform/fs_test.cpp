#include "platform/fs.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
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

TEST(AtomicWrite, UnwritableDirectoryFailsWithoutTouchingTheFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "root ignores directory permissions";
    TempDir d;
    fs::create_directory(d.file("ro"));
    std::string p = d.write("ro/doc.txt", "old");
    ::chmod(d.file("ro").c_str(), 0555);
    try {
        atomic_write_file(p, "new");
        FAIL() << "no error";
    } catch (const FsError& e) {
        EXPECT_EQ(std::string(e.what()), "Permission denied: " + p);
    }
    ::chmod(d.file("ro").c_str(), 0755);
    EXPECT_EQ(TempDir::read(p), "old");
    EXPECT_EQ(entries_in(d.file("ro")), 1u);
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
