// The folders of checks run as the ordinary user: that user reaches them
// whatever TMPDIR is, and they go afterwards.
#include "support/as_nobody.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

TEST(TempDirForOrdinaryUser, ReachableUnderAnyTemporaryFolder) {
    TempDirForOrdinaryUser top;
    // A per-user TMPDIR (0700) a few folders deep, and one that others may
    // pass through to.
    const std::string private_tmp = top.file("private/rather-long-folder-name/deeper");
    const std::string open_tmp = top.file("open");
    fs::create_directories(private_tmp);
    fs::create_directories(open_tmp);
    ::chmod(top.file("private").c_str(), 0700);
    ::chmod(open_tmp.c_str(), 0755);
    const bool root = ::geteuid() == 0;
    struct Case {
        std::string tmpdir;
        bool inside;  // made under that TMPDIR
    } cases[] = {
        {private_tmp, !root},  // root's checks run as nobody, who cannot enter
        {open_tmp, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tmpdir);
        ScopedEnvVar tmpdir("TMPDIR", c.tmpdir);
        std::string made;
        {
            TempDirForOrdinaryUser d;
            made = d.path();
            EXPECT_EQ(made.rfind(c.tmpdir + "/", 0) == 0, c.inside) << made;
            const std::string note = d.write("note", "set up by the test");
            auto failure = run_as_ordinary_user([&]() -> std::string {
                return TempDir::read(note) == "set up by the test" ? "" : "could not read " + note;
            });
            if (!failure) GTEST_SKIP() << "cannot drop privileges to an ordinary user here";
            EXPECT_EQ(*failure, "");
        }
        EXPECT_FALSE(fs::exists(made));
    }
}
