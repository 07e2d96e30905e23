/*
 * Tests the platform layer's replaceable system access and its handling of termination signals.
 * Each SysTest case writes fakes into the shared sys_overrides() record, and TearDown resets it to
 * a default SysOverrides so one test's fake environment, clock or writer cannot reach the next.
 * The signal tests that end a process fork a child. The child installs the termination handlers,
 * raises signals and reports through a pipe or its exit status, and the parent judges the result
 * with waitpid.
 */
#include "platform/sys.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <cerrno>
#include <cstdlib>
#include <unistd.h>

namespace {

// Fixture for the tests that change sys_overrides(); a default-constructed record is put back
// after each one.
struct SysTest : ::testing::Test {
    void TearDown() override { sys_overrides() = SysOverrides{}; }
};

// Passwd lookups for the cases below: one finds no home directory, the other "/home/user".
std::optional<std::string> no_passwd_home() { return std::nullopt; }
std::optional<std::string> passwd_home_is_users() { return "/home/user"; }

}  // namespace

// home_dir() prefers a non-empty HOME, falls back to the passwd lookup, and otherwise gives
// nullopt; the fourth and sixth cases show that an empty HOME counts as unset.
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
        // The streamed HOME value names the failing case.
        EXPECT_EQ(home_dir(), c.expected) << c.home.value_or("(unset)");
    }
}

TEST_F(SysTest, EnvOverridesAndSet) {
    sys_overrides().env["INKWREN_TEST_VAR"] = "fake";
    EXPECT_EQ(env_get("INKWREN_TEST_VAR"), "fake");
    env_set("INKWREN_TEST_VAR", "real");  // a real set drops the override
    EXPECT_EQ(env_get("INKWREN_TEST_VAR"), "real");
    // An override of nullopt hides the variable even though the real environment still holds
    // "real".
    sys_overrides().env["INKWREN_TEST_VAR"] = std::nullopt;
    EXPECT_EQ(env_get("INKWREN_TEST_VAR"), std::nullopt);
    ::unsetenv("INKWREN_TEST_VAR");
}

TEST_F(SysTest, ClockSleepTtyAndPowerRootAreReplaceable) {
    double t0 = monotonic_seconds();
    sleep_seconds(0.02);
    // The bound sits one millisecond under the sleep, so a little rounding in the clock readings
    // does not fail the check.
    EXPECT_GE(monotonic_seconds() - t0, 0.019);

    // These are static, so the lambdas below can reach them without captures.
    static double fake_now = 0;
    static std::string written;
    sys_overrides().clock = [] { return fake_now; };
    // The fake sleep advances the fake clock, so sleeping 1.5 from a start of 0 reads back exactly
    // 1.5.
    sys_overrides().sleep = [](double s) { fake_now += s; };
    sys_overrides().tty_writer = [](const std::string& b) { written += b; return true; };
    sys_overrides().power_supply_root = "/tmp/ps";
    sleep_seconds(1.5);
    EXPECT_EQ(monotonic_seconds(), 1.5);
    EXPECT_TRUE(tty_write("\x1b[2 q"));
    EXPECT_EQ(written, "\x1b[2 q");
    EXPECT_EQ(power_supply_root(), "/tmp/ps");
    // Resetting here shows the default root once no override is set.
    sys_overrides() = SysOverrides{};
    EXPECT_EQ(power_supply_root(), "/sys/class/power_supply");
}

// A raised SIGTERM becomes one TerminationRequest thrown by the next throw_if_terminated(); the
// request is used up, so the call after it throws nothing.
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
    for (int sig : {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGHUP, SIGINT, SIGPIPE, SIGXCPU}) {
        ::raise(sig);
        try {
            throw_if_terminated();
            ADD_FAILURE() << "no request for " << sig;
        } catch (const TerminationRequest& r) {
            EXPECT_EQ(r.signal, sig);
        }
    }
    // Restores the default dispositions so the handlers installed here do not outlive the test;
    // SIGXFSZ is reset too, because the file-size test shows that install_termination_handlers
    // changes it.
    for (int sig : TERMINATION_SIGNALS) signal(sig, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
}

// Once the program has decided to end, signals are held: its last work
// (the rescue) always finishes, and it then ends the way the first signal
// asked, whatever came after it and when.
TEST(SysSignals, HeldUntilTheLastWorkIsDoneThenTheFirstEnds) {
    // A zero field means that no signal is raised at that step.
    struct Case {
        int first;       // makes the program decide to end
        int during_unwind;  // arrives before the signals are held
        int during_work;    // arrives during the last work
    } cases[] = {
        {SIGHUP, 0, SIGHUP},  {SIGHUP, SIGTERM, 0},  {SIGTERM, SIGTERM, SIGTERM}, {SIGTERM, 0, SIGQUIT},
        {SIGINT, SIGHUP, 0},  {SIGPIPE, 0, SIGTERM}, {SIGXCPU, SIGUSR1, SIGALRM}, {SIGUSR2, SIGINT, SIGPIPE},
        {SIGQUIT, SIGHUP, SIGHUP},
    };
    for (const auto& c : cases) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child runs the sequence and ends through end_by_signal; the parent only reads the
        // pipe and the wait status.
        if (pid == 0) {
            ::close(fds[0]);
            struct rlimit no_core{0, 0};
            ::setrlimit(RLIMIT_CORE, &no_core);  // SIGQUIT and SIGXCPU would leave one
            install_termination_handlers();
            ::raise(c.first);
            int sig = 0;
            try {
                throw_if_terminated();
            } catch (const TerminationRequest& t) {
                sig = t.signal;
            }
            // A signal raised before holding must not take the place of the first one as the cause
            // of the ending.
            if (c.during_unwind) ::raise(c.during_unwind);
            // From here on, arriving signals are held, so the write below runs to its end.
            hold_termination_signals();
            if (c.during_work) ::raise(c.during_work);
            // The last work: it must get to its end.
            [[maybe_unused]] ssize_t n = ::write(fds[1], "done", 4);
            end_by_signal(sig);
        }
        ::close(fds[1]);
        char buf[8] = {};
        // Four bytes read back prove that the last work ran even though a signal was raised during
        // it.
        const ssize_t got = ::read(fds[0], buf, sizeof buf);
        ::close(fds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_EQ(got, 4) << c.first << " " << c.during_unwind << " " << c.during_work;
        // For example, the case {SIGTERM, 0, SIGQUIT} must die of SIGTERM, not of the later
        // SIGQUIT.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.first)
            << c.first << " " << c.during_unwind << " " << c.during_work << " status " << status;
    }
}

// A write past the file-size limit is an error to report, not the end.
TEST(SysSignals, FileSizeLimitIsAnErrorNotASignal) {
    TempDir dir;
    // mkstemp fills in the XXXXXX in the child's copy of the name.
    std::string name = dir.file("fsize-XXXXXX");
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        install_termination_handlers();
        // With a 10-byte limit the first write is cut short at 10 bytes, and the second, which
        // starts at the limit, fails.
        struct rlimit size{10, 10};
        ::setrlimit(RLIMIT_FSIZE, &size);
        int fd = ::mkstemp(name.data());
        ::unlink(name.c_str());
        ssize_t n = ::write(fd, "more than ten bytes", 19);
        n = ::write(fd, "more", 4);
        ::_exit(n < 0 && errno == EFBIG ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Exit status 0 means the second write failed with EFBIG and SIGXFSZ did not end the child.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}
