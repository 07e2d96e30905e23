// The settings and key files are written only through what belongs to the
// user the program runs as: a link of another user is never followed, and the
// values changed in the run serve that run only.
#include "input/config_fs.h"
#include "input/key_bindings.h"
#include "input/settings.h"

#include "config_home.h"
#include "support/as_nobody.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

class ConfigOwnerTest : public ConfigHomeTest {
protected:
    std::string settings() const { return dir + "/inkwren.conf"; }
    std::string keys() const { return dir + "/keys.conf"; }

    static uid_t owner_of(const std::string& path) {
        struct stat st{};
        ::lstat(path.c_str(), &st);
        return st.st_uid;
    }
};

SettingsMap typewriter_on() {
    SettingsMap cfg;
    cfg.set("typewriter", true);
    return cfg;
}

// Root runs the editor with another user's HOME (sudo keeping it); that user
// made both files links to a root-only file. Nothing is written through
// them, in whatever way the program would write (completing the settings,
// zoom storing its size, the key file), and the user is told once per file.
TEST_F(ConfigOwnerTest, LinksOfAnotherUserAreNeverWrittenThrough) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand the home to another user";
    const OrdinaryUser other = ordinary_user();
    TempDir elsewhere;
    const std::string secret = elsewhere.write("secret", "root only\n");
    ::chmod(secret.c_str(), 0600);
    fs::create_directories(dir);
    for (const std::string& p : {home.path(), home.path() + "/.config", dir}) {
        ASSERT_EQ(::chown(p.c_str(), other.uid, other.gid), 0);
    }
    for (const std::string& link : {settings(), keys()}) {
        fs::create_symlink(secret, link);
        ASSERT_EQ(::lchown(link.c_str(), other.uid, other.gid), 0);
    }

    CaptureStderr();
    std::string error;
    EXPECT_FALSE(save_settings(typewriter_on(), &error));
    EXPECT_EQ(error, settings() + " is a link owned by another user");
    EXPECT_FALSE(store_setting("font_size", 20LL));  // zoom's way: told once already
    EXPECT_FALSE(write_key_bindings_file());
    EXPECT_EQ(GetCapturedStderr(),
              "inkwren: settings not saved: " + settings() +
                  " is a link owned by another user, so the settings changed in this run were not stored\n"
                  "inkwren: could not write keys.conf: " +
                  keys() + " is a link owned by another user\n");
    EXPECT_EQ(TempDir::read(secret), "root only\n");
    for (const std::string& link : {settings(), keys()}) {
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(owner_of(link), other.uid);
    }

    // A file of theirs (no link) is theirs too, and a new key file is not
    // made in their folder.
    fs::remove(settings());
    home.write(".config/inkwren/inkwren.conf", "typewriter: no\n");
    ASSERT_EQ(::chown(settings().c_str(), other.uid, other.gid), 0);
    EXPECT_FALSE(save_settings(typewriter_on(), &error));
    EXPECT_EQ(error, settings() + " is owned by another user");
    EXPECT_EQ(read_config("inkwren.conf"), "typewriter: no\n");
    fs::remove(keys());
    CaptureStderr();
    load_key_bindings();
    EXPECT_EQ(GetCapturedStderr(), "inkwren: could not write keys.conf: " + keys() + " would be made in " +
                                       fs::canonical(dir).string() + ", a folder owned by another user\n");
    EXPECT_FALSE(config_exists("keys.conf"));

    // A link of the user's own that leads through one of theirs.
    fs::remove(settings());
    const std::string hop = home.path() + "/their-hop";
    fs::create_symlink(secret, hop);
    ASSERT_EQ(::lchown(hop.c_str(), other.uid, other.gid), 0);
    fs::create_symlink(hop, settings());
    ASSERT_EQ(::lchown(settings().c_str(), other.uid, other.gid), 0);
    EXPECT_FALSE(save_settings(typewriter_on(), &error));
    EXPECT_EQ(error, settings() + " is a link owned by another user");
    ASSERT_EQ(::lchown(settings().c_str(), 0, 0), 0);
    EXPECT_FALSE(save_settings(typewriter_on(), &error));
    EXPECT_EQ(error, settings() + " leads through " + fs::canonical(home.path()).string() +
                         "/their-hop, a link owned by another user");
    EXPECT_EQ(TempDir::read(secret), "root only\n");
}

// A dotfiles link of the user's own keeps working: written through, still a link.
TEST_F(ConfigOwnerTest, OwnLinksAreWrittenThroughAndStayLinks) {
    fs::create_directories(dir);
    fs::create_directories(home.path() + "/dotfiles");
    const std::string real_settings = home.write("dotfiles/inkwren.conf", "cursor_type: bar\n");
    const std::string real_keys = home.write("dotfiles/keys.conf", "");
    fs::create_symlink(real_settings, settings());
    fs::create_symlink("../../dotfiles/keys.conf", keys());
    CaptureStderr();
    SettingsMap cfg = load_settings();
    cfg.set("typewriter", true);
    EXPECT_TRUE(save_settings(cfg));
    EXPECT_TRUE(store_setting("font_size", 20LL));
    EXPECT_TRUE(write_key_bindings_file());
    EXPECT_EQ(GetCapturedStderr(), "");
    cfg.set("font_size", 20LL);
    EXPECT_EQ(TempDir::read(real_settings), compose_settings_text(cfg));
    EXPECT_EQ(TempDir::read(real_keys), compose_key_bindings_text());
    EXPECT_TRUE(fs::is_symlink(settings()));
    EXPECT_TRUE(fs::is_symlink(keys()));
}

}  // namespace
