#include "platform/sys.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct SysTest : ::testing::Test {
    void TearDown() override { sys_overrides() = SysOverrides{}; }
};

std::optional<std::string> no_passwd_home() { return std::nullopt; }
std::optional<std::string> passwd_home_is_users() { return "/home/user"; }

}  // namespace

TEST_F(SysTest, HomeDirNeverFallsBackToATilde) {
    struct Case {
        std::optional<std::string> home;
        std::optional<std::string> (*passwd)();
        std::optional<std::string> expected;
    } cases[] = {
        {"/tmp/h", no_passwd_home, "/tmp/h"},
        {"/tmp/h", passwd_home_is_users, "/tmp/h"},
        {std::nullopt, passwd_home_is_users, "/home/user"},
        {"", passwd_home_is_users, "/home/user"},
        {std::nullopt, no_passwd_home, std::nullopt},
        {"", no_passwd_home, std::nullopt},
    };
    for (const auto& c : cases) {
        sys_overrides().env["HOME"] = c.home;
        sys_overrides().passwd_home = c.passwd;
        EXPECT_EQ(home_dir(), c.expected) << c.home.value_or("(unset)");
    }
}

TEST_F(SysTest, EnvOverridesAndSet) {
    sys_overrides().env["INKWREN_TEST_VAR"] = "fake";
    EXPECT_EQ(env_get("INKWREN_TEST_VAR"), "fake");
    env_set("INKWREN_TEST_VAR", "real");  // a real set drops the override
    EXPECT_EQ(env_get("INKWREN_TEST_VAR"), "real");
    sys_overrides().env["INKWREN_TEST_VAR"] = std::nullopt;
    EXPECT_EQ(env_get("INKWREN_TEST_VAR"), std::nullopt);
    ::unsetenv("INKWREN_TEST_VAR");
}

TEST_F(SysTest, ClockSleepTtyAndPowerRootAreReplaceable) {
    double t0 = monotonic_seconds();
    sleep_seconds(0.02);
    EXPECT_GE(monotonic_seconds() - t0, 0.019);

    static double fake_now = 0;
    static std::string written;
    sys_overrides().clock = [] { return fake_now; };
    sys_overrides().sleep = [](double s) { fake_now += s; };
    sys_overrides().tty_writer = [](const std::string& b) { written += b; return true; };
    sys_overrides().power_supply_root = "/tmp/ps";
    sleep_seconds(1.5);
    EXPECT_EQ(monotonic_seconds(), 1.5);
    EXPECT_TRUE(tty_write("\x1b[2 q"));
    EXPECT_EQ(written, "\x1b[2 q");
    EXPECT_EQ(power_supply_root(), "/tmp/ps");
    sys_overrides() = SysOverrides{};
    EXPECT_EQ(power_supply_root(), "/sys/class/power_supply");
}

TEST_F(SysTest, TerminationSignalBecomesARequestOnce) {
    install_termination_handlers();
    EXPECT_NO_THROW(throw_if_terminated());
    ::raise(SIGTERM);
    try {
        throw_if_terminated();
        FAIL() << "no request";
    } catch (const TerminationRequest& r) {
        EXPECT_EQ(r.signal, SIGTERM);
    }
    EXPECT_NO_THROW(throw_if_terminated());
    // The signals that would end the process without a word all give the
    // terminal back first.
    for (int sig : {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGHUP, SIGINT}) {
        ::raise(sig);
        try {
            throw_if_terminated();
            ADD_FAILURE() << "no request for " << sig;
        } catch (const TerminationRequest& r) {
            EXPECT_EQ(r.signal, sig);
        }
    }
    for (int sig : TERMINATION_SIGNALS) signal(sig, SIG_DFL);
}

// During the last work after the editor has gone, a further ending signal
// ends the process at once; a hang-up does not cut that work short.
TEST(SysSignals, AfterTheEditorASecondSignalEndsAtOnce) {
    struct Case {
        int first;  // already arrived when the last work starts
        int later;  // arrives during it
        int want_signal;  // 0: the process finished its work
    } cases[] = {
        {SIGTERM, 0, SIGTERM},
        {SIGHUP, 0, 0},
        {0, SIGTERM, SIGTERM},
        {0, SIGQUIT, SIGQUIT},
        {0, SIGHUP, 0},
    };
    for (const auto& c : cases) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            struct rlimit no_core{0, 0};
            ::setrlimit(RLIMIT_CORE, &no_core);  // SIGQUIT would leave one
            install_termination_handlers();
            if (c.first) ::raise(c.first);
            end_at_once_on_signals();
            if (c.later) ::raise(c.later);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (c.want_signal) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.want_signal) << c.first << " " << c.later;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.first << " " << c.later;
        }
    }
}
