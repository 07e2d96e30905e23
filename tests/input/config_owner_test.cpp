// The settings and key files are written only through what belongs to the
// user the program runs as: a link of another user is never followed, and the
// values changed in the run serve that run only.
#include "input/config_fs.h"
#include "input/key_bindings.h"
#include "input/settings.h"

#include "config_home.h"
#include "support/as_nobody.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

    // A root-only file in elsewhere, and the home with its configuration
    // folders handed to the other user. Returns the file's path.
    std::string secret_beside_their_home(const TempDir& elsewhere) const {
        const OrdinaryUser other = ordinary_user();
        const std::string secret = elsewhere.write("secret", "root only\n");
        ::chmod(secret.c_str(), 0600);
        fs::create_directories(dir);
        for (const std::string& p : {home.path(), home.path() + "/.config", dir})
            EXPECT_EQ(::chown(p.c_str(), other.uid, other.gid), 0) << p;
        return secret;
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
    const std::string secret = secret_beside_their_home(elsewhere);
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

// Root's file, linked by another user into their folder under the settings'
// and the key file's names (possible where protected hard links are off):
// neither is written into, and the user is told why.
TEST_F(ConfigOwnerTest, HardLinkedFileInAnotherUsersFolderIsLeftAlone) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand the home to another user";
    TempDir elsewhere;
    const std::string secret = secret_beside_their_home(elsewhere);
    for (const std::string& name : {settings(), keys()}) ASSERT_EQ(::link(secret.c_str(), name.c_str()), 0);

    CaptureStderr();
    std::string error;
    EXPECT_FALSE(save_settings(typewriter_on(), &error));
    EXPECT_EQ(error, settings() + " is a file with other hard links, in a folder owned by another user");
    EXPECT_FALSE(write_key_bindings_file());
    EXPECT_EQ(GetCapturedStderr(),
              "inkwren: settings not saved: " + settings() +
                  " is a file with other hard links, in a folder owned by another user, so the settings changed "
                  "in this run were not stored\n"
                  "inkwren: could not write keys.conf: " +
                  keys() + " is a file with other hard links, in a folder owned by another user\n");
    EXPECT_EQ(TempDir::read(secret), "root only\n");
    EXPECT_EQ(fs::hard_link_count(secret), 3u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);  // no copy, no temporary
    EXPECT_EQ(std::distance(fs::directory_iterator(home.path()), fs::directory_iterator()), 1);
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

// A home of another user's, holding a folder of root's that the settings go
// in; root writes them, and that user swaps folders on the way for links of
// theirs to a root-only folder, or for files. Each case (below) is laid out
// afresh under base.
struct SwapCase {
    const char* name;
    bool config_is_roots;   // .config root's (else theirs, with inkwren/ root's in it)
    const char* swapped;    // the folder swapped, under the home
    bool elsewhere_has_inkwren;  // the link's target holds an inkwren/ of root's
};

class SwapLayout {
public:
    SwapLayout(const std::string& base, const SwapCase& c) {
        const OrdinaryUser other = ordinary_user();
        root_ = base;
        home_ = base + "/home";
        elsewhere_ = base + "/elsewhere";
        fs::create_directories(home_ + "/.config");
        fs::create_directories(elsewhere_);
        ::chmod(elsewhere_.c_str(), 0700);
        if (c.elsewhere_has_inkwren) fs::create_directory(elsewhere_ + "/inkwren");
        ::chown(home_.c_str(), other.uid, other.gid);
        if (!c.config_is_roots) {
            fs::create_directory(home_ + "/.config/inkwren");
            ::chown((home_ + "/.config").c_str(), other.uid, other.gid);
        }
        // The folder the write belongs in, held so that it is found wherever
        // a swap moves its name.
        checked_ = ::open((home_ + (c.config_is_roots ? "/.config" : "/.config/inkwren")).c_str(),
                          O_PATH | O_DIRECTORY | O_CLOEXEC);
        in_checked_ = c.config_is_roots ? "inkwren/inkwren.conf" : "inkwren.conf";
        swapped_ = home_ + "/" + c.swapped;
        before_ = listing(elsewhere_);
    }
    ~SwapLayout() { ::close(checked_); }

    std::string path() const { return home_ + "/.config/inkwren/inkwren.conf"; }
    std::string swapped() const { return swapped_; }

    // Exchanges the folder with a link of the other user's to the root-only folder.
    void swap_for_link() const {
        const OrdinaryUser other = ordinary_user();
        const std::string link = swapped_ + "-link";
        fs::create_symlink(elsewhere_, link);
        ::lchown(link.c_str(), other.uid, other.gid);
        ASSERT_EQ(::renameat2(AT_FDCWD, link.c_str(), AT_FDCWD, swapped_.c_str(), RENAME_EXCHANGE), 0)
            << std::strerror(errno);
    }
    // Moves the folder aside and puts a file of the other user's in its place.
    void swap_for_file() const {
        const OrdinaryUser other = ordinary_user();
        fs::rename(swapped_, swapped_ + "-moved");
        std::ofstream(swapped_) << "theirs\n";
        ::chown(swapped_.c_str(), other.uid, other.gid);
    }

    // Whether the settings stand in the folder checked.
    bool written_in_checked_folder(const std::string& text) const {
        struct stat st{};
        if (::fstatat(checked_, in_checked_.c_str(), &st, 0) != 0) return false;
        const std::string got = TempDir::read("/proc/self/fd/" + std::to_string(checked_) + "/" + in_checked_);
        return got == text;
    }
    // What is wrong with the files around: anything made or changed in the
    // root-only folder, settings or their temporaries anywhere but in the
    // folder checked.
    std::string damage() const {
        std::string out;
        if (listing(elsewhere_) != before_) out += "the root-only folder changed\n";
        struct stat own{};
        const bool have = ::fstatat(checked_, in_checked_.c_str(), &own, 0) == 0;
        for (auto it = fs::recursive_directory_iterator(root_); it != fs::recursive_directory_iterator(); ++it) {
            const std::string name = it->path().filename().string();
            struct stat st{};
            ::lstat(it->path().c_str(), &st);
            if (name.starts_with("inkwren.conf") || name.starts_with(".inkwren.conf")) {
                if (!have || st.st_ino != own.st_ino) out += "made: " + it->path().string() + "\n";
            }
        }
        return out;
    }

private:
    // Every name under dir with its kind, size and owner.
    static std::map<std::string, std::string> listing(const std::string& dir) {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(dir)) {
            struct stat st{};
            ::lstat(e.path().c_str(), &st);
            out[e.path().string()] = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
                                     std::to_string(st.st_uid) + " " +
                                     (S_ISREG(st.st_mode) ? TempDir::read(e.path().string()) : "");
        }
        return out;
    }

    std::string root_, home_, elsewhere_, swapped_, in_checked_;
    int checked_ = -1;
    std::map<std::string, std::string> before_;
};

// The seam: the step of the walk at which the swap comes, counted.
struct WalkSeam {
    static inline int calls = 0;
    static inline int swap_at = -1;
    static inline std::function<void()> swap;
    static void hook(WriteStep s) {
        if (s == WriteStep::Walk && calls++ == swap_at) swap();
    }
    explicit WalkSeam(int at, std::function<void()> what) {
        calls = 0;
        swap_at = at;
        swap = std::move(what);
        set_write_step_hook_for_tests(hook);
    }
    ~WalkSeam() {
        set_write_step_hook_for_tests(nullptr);
        swap = nullptr;
    }
};

const SwapCase SWAP_CASES[] = {
    {"root's .config, inkwren/ to be made", true, ".config", false},
    {"their .config, root's inkwren/ in it", false, ".config", true},
    {"their .config, root's inkwren/ swapped", false, ".config/inkwren", false},
};

// A swap between any two steps of the walk: the write is refused (with the
// reason the held warning gives) or lands in the folder checked; nothing is
// made or written anywhere else, whatever the step.
TEST(ConfigWalk, SwapAtAnyStepRefusesOrWritesInTheCheckedFolder) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand the home to another user";
    const std::string text = "typewriter: yes\n";
    TempDir base;
    int made = 0;
    for (const SwapCase& c : SWAP_CASES) {
        for (const bool to_link : {true, false}) {
            // The steps of an undisturbed write.
            int steps = 0;
            {
                SwapLayout plain(base.file(std::to_string(made++)), c);
                WalkSeam seam(-1, nullptr);
                std::string error;
                ASSERT_EQ(write_config_file(plain.path(), text, error), ConfigWrite::Written) << c.name << error;
                steps = WalkSeam::calls;
            }
            int refused = 0, written = 0;
            for (int at = 0; at < steps; ++at) {
                SCOPED_TRACE(std::string(c.name) + (to_link ? ", swapped for a link" : ", swapped for a file") +
                             ", before step " + std::to_string(at));
                SwapLayout l(base.file(std::to_string(made++)), c);
                std::string error;
                ConfigWrite result;
                {
                    WalkSeam seam(at, [&] { to_link ? l.swap_for_link() : l.swap_for_file(); });
                    result = write_config_file(l.path(), text, error);
                }
                const std::string real = fs::canonical(fs::path(l.swapped()).parent_path()).string() + "/" +
                                         fs::path(l.swapped()).filename().string();
                switch (result) {
                case ConfigWrite::Written:
                    ++written;
                    EXPECT_TRUE(l.written_in_checked_folder(text));
                    break;
                case ConfigWrite::NotOwn:
                    ++refused;
                    EXPECT_TRUE(to_link);
                    EXPECT_EQ(error, l.path() + " leads through " + real + ", a link owned by another user");
                    break;
                case ConfigWrite::Failed:
                    ++refused;
                    EXPECT_FALSE(to_link);
                    EXPECT_EQ(error, std::strerror(ENOTDIR) + std::string(": ") + l.path());
                    break;
                }
                EXPECT_EQ(l.damage(), "");
            }
            // Both ways happen: the seam reaches the walk.
            EXPECT_GT(refused, 0) << c.name;
            EXPECT_GT(written, 0) << c.name;
        }
    }
}

// The same against another process of that user's exchanging .config with
// their link as fast as it can, while root writes the settings a few hundred
// times: never a file in the root-only folder.
TEST(ConfigWalk, ConcurrentSwapsNeverLeadTheWriteElsewhere) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand the home to another user";
    for (const SwapCase& c : {SWAP_CASES[0], SWAP_CASES[1]}) {
        SCOPED_TRACE(c.name);
        TempDirForOrdinaryUser base;
        SwapLayout l(base.file("case"), c);
        const std::string link = l.swapped() + "-link";
        l.swap_for_link();  // the link in place; the swapper exchanges it back and forth
        const pid_t test = ::getpid();
        const pid_t swapper = ::fork();
        ASSERT_GE(swapper, 0);
        if (swapper == 0) {
            if (!become_ordinary_user()) ::_exit(77);
            // Gone with the test, however it ends.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != test) ::_exit(0);
            for (;;) ::renameat2(AT_FDCWD, link.c_str(), AT_FDCWD, l.swapped().c_str(), RENAME_EXCHANGE);
        }
        std::map<ConfigWrite, int> results;
        for (int i = 0; i < 300; ++i) {
            std::string error;
            const ConfigWrite r = write_config_file(l.path(), "n: " + std::to_string(i) + "\n", error);
            ++results[r];
            if (r == ConfigWrite::Failed) ADD_FAILURE() << error;
        }
        ::kill(swapper, SIGKILL);
        int status = 0;
        ::waitpid(swapper, &status, 0);
        EXPECT_EQ(l.damage(), "") << results[ConfigWrite::Written] << " written, " << results[ConfigWrite::NotOwn]
                                  << " refused";
    }
}

}  // namespace
