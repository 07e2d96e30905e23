// The wait for a key: a signal at any instant ends it at once.
#include "platform/sys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <unistd.h>

namespace {

extern "C" void on_resize_for_test(int) {}

// A pipe standing for the terminal, the ending signals handled as the program
// handles them, and everything put back afterwards.
struct InputWaitTest : ::testing::Test {
    int fds[2] = {-1, -1};
    struct sigaction old_winch{};

    void SetUp() override {
        ASSERT_EQ(::pipe(fds), 0);
        install_termination_handlers();
        struct sigaction sa{};
        sa.sa_handler = on_resize_for_test;
        sigemptyset(&sa.sa_mask);
        ::sigaction(SIGWINCH, &sa, &old_winch);
    }
    void TearDown() override {
        sys_overrides() = SysOverrides{};
        try {
            throw_if_terminated();
        } catch (const TerminationRequest&) {
        }
        for (int sig : TERMINATION_SIGNALS) std::signal(sig, SIG_DFL);
        std::signal(SIGXFSZ, SIG_DFL);
        ::sigaction(SIGWINCH, &old_winch, nullptr);
        ::close(fds[0]);
        ::close(fds[1]);
    }

    static double seconds_since(std::chrono::steady_clock::time_point t) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
    }
};

int g_raise_in_hook = 0;
void raise_in_hook() { ::raise(g_raise_in_hook); }

}  // namespace

// The signal lands after the flag was checked and before the wait began: the
// wait must still end with it, not with the next key (here: never, the limit
// is long and nothing is written).
TEST_F(InputWaitTest, EndingSignalBetweenTheCheckAndTheWaitEndsIt) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE}) {
        g_raise_in_hook = sig;
        sys_overrides().before_input_wait = raise_in_hook;
        const auto start = std::chrono::steady_clock::now();
        try {
            wait_for_input(fds[0], 3000);
            ADD_FAILURE() << "the wait outlived signal " << sig;
        } catch (const TerminationRequest& t) {
            EXPECT_EQ(t.signal, sig);
        }
        EXPECT_LT(seconds_since(start), 2.5) << sig;
    }
}

TEST_F(InputWaitTest, EndingSignalThatCameBeforeTheWaitEndsItUnasked) {
    ::raise(SIGTERM);
    EXPECT_THROW(wait_for_input(fds[0], 3000), TerminationRequest);
    // Taken once: the next wait is an ordinary one.
    EXPECT_EQ(wait_for_input(fds[0], 0), InputWait::TimedOut);
}

// A resize at the same instant is a handled signal: the caller draws the new
// size at once, and no key is made of it.
TEST_F(InputWaitTest, ResizeBetweenTheCheckAndTheWaitInterruptsIt) {
    g_raise_in_hook = SIGWINCH;
    sys_overrides().before_input_wait = raise_in_hook;
    EXPECT_EQ(wait_for_input(fds[0], 3000), InputWait::Interrupted);
}

TEST_F(InputWaitTest, HowAWaitEnds) {
    // Nothing there: a look, then a short wait.
    EXPECT_EQ(wait_for_input(fds[0], 0), InputWait::TimedOut);
    EXPECT_EQ(wait_for_input(fds[0], 30), InputWait::TimedOut);
    // Something to read.
    ASSERT_EQ(::write(fds[1], "k", 1), 1);
    EXPECT_EQ(wait_for_input(fds[0], -1), InputWait::Ready);
    // What the caller already holds needs no wait at all.
    int asked = 0;
    EXPECT_EQ(wait_for_input(fds[0], -1, [&] { return ++asked > 0; }), InputWait::Taken);
    EXPECT_EQ(asked, 1);
    char c;
    ASSERT_EQ(::read(fds[0], &c, 1), 1);
    // The end of the input is something to read too: the reader finds it.
    ::close(fds[1]);
    fds[1] = -1;
    EXPECT_EQ(wait_for_input(fds[0], -1), InputWait::Ready);
}

// What the caller takes before the wait is taken with the signals held: a
// signal then waits for the wait, and a key taken is never thrown away.
TEST_F(InputWaitTest, SignalWhileTakingEndsTheNextWaitAndKeepsTheKey) {
    EXPECT_EQ(wait_for_input(fds[0], 3000,
                             [] {
                                 ::raise(SIGTERM);
                                 return true;
                             }),
              InputWait::Taken);
    EXPECT_THROW(wait_for_input(fds[0], 3000), TerminationRequest);
    EXPECT_THROW(wait_for_input(fds[0], 3000,
                                [] {
                                    ::raise(SIGHUP);
                                    return false;
                                }),
                 TerminationRequest);
}

// While the program ends, its ending signals are held; a wait then must not
// let one through.
TEST_F(InputWaitTest, SignalsTheCallerHoldsStayHeldInTheWait) {
    sigset_t term, before;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &term, &before);
    g_raise_in_hook = SIGTERM;
    sys_overrides().before_input_wait = raise_in_hook;
    EXPECT_EQ(wait_for_input(fds[0], 50), InputWait::TimedOut);
    EXPECT_NO_THROW(throw_if_terminated());
    sigset_t now;
    ::sigprocmask(SIG_SETMASK, nullptr, &now);
    EXPECT_TRUE(sigismember(&now, SIGTERM));
    // Dropped, not delivered, when this test lets it go.
    std::signal(SIGTERM, SIG_IGN);
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
}
