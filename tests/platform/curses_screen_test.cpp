// The real curses screen on a pseudo-terminal: what the key reads give, and
// that they wait in a way every ending signal cuts short.
#include "platform/curses_screen.h"
#include "platform/key_reader.h"
#include "platform/sys.h"
#include "tables/keycodes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// A pseudo-terminal whose far end the test types into, with a curses screen on
// its near end. The far end's output (what curses draws) is read away so that
// drawing never blocks.
struct PtyScreenTest : ::testing::Test {
    int master = -1;
    std::FILE* in = nullptr;
    std::FILE* out = nullptr;
    std::unique_ptr<CursesScreen> screen;
    std::atomic<bool> draining{true};
    std::thread drain;
    std::mutex mutex;
    std::condition_variable cancelled_cv;
    bool cancelled = false;
    std::thread late_typist;

    void SetUp() override {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        const char* name = ::ptsname(master);
        ASSERT_NE(name, nullptr);
        struct winsize ws{};
        ws.ws_row = 24;
        ws.ws_col = 80;
        ::ioctl(master, TIOCSWINSZ, &ws);
        // Never this process's controlling terminal: closing the far end is a
        // lost terminal, not a hang-up signal.
        in = ::fdopen(::open(name, O_RDONLY | O_NOCTTY), "r");
        out = ::fdopen(::open(name, O_WRONLY | O_NOCTTY), "w");
        ASSERT_TRUE(in && out);
        drain = std::thread([this] {
            char buf[4096];
            while (draining) {
                struct pollfd p{master, POLLIN, 0};
                if (::poll(&p, 1, 20) > 0 && ::read(master, buf, sizeof buf) <= 0) break;
            }
        });
        screen = std::make_unique<CursesScreen>("xterm", out, in);
        screen->raw();
        screen->noecho();
        screen->keypad(false);
        install_termination_handlers();
    }

    void TearDown() override {
        sys_overrides() = SysOverrides{};
        resize_pending = 0;
        screen.reset();
        {
            std::lock_guard<std::mutex> lock(mutex);
            cancelled = true;
        }
        cancelled_cv.notify_all();
        if (late_typist.joinable()) late_typist.join();
        try {
            throw_if_terminated();
        } catch (const TerminationRequest&) {
        }
        for (int sig : TERMINATION_SIGNALS) std::signal(sig, SIG_DFL);
        std::signal(SIGXFSZ, SIG_DFL);
        if (in) std::fclose(in);
        if (out) std::fclose(out);
        close_far_end();
    }

    void close_far_end() {
        draining = false;
        if (drain.joinable()) drain.join();
        if (master >= 0) ::close(master);
        master = -1;
    }

    void type(const std::string& bytes) const {
        ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Should a read wrongly wait for more input, this comes after a few
    // seconds, so that the test fails instead of hanging.
    void type_late(const std::string& bytes) {
        late_typist = std::thread([this, bytes] {
            std::unique_lock<std::mutex> lock(mutex);
            if (cancelled_cv.wait_for(lock, std::chrono::seconds(3), [this] { return cancelled; })) return;
            [[maybe_unused]] ssize_t n = ::write(master, bytes.data(), bytes.size());
        });
    }

    std::vector<int> read_keys(size_t n) const {
        std::vector<int> keys;
        while (keys.size() < n) keys.push_back(read_key(*screen));
        return keys;
    }
};

int g_raise_in_hook = 0;
void raise_in_hook() { ::raise(g_raise_in_hook); }

std::vector<int> bytes_of(const std::string& s) {
    std::vector<int> v;
    for (unsigned char c : s) v.push_back(c);
    return v;
}

}  // namespace

// A paste arrives as one burst: every byte comes, in order, without waiting
// for more input, whether the reads block, look or half-wait.
TEST_F(PtyScreenTest, BurstOfBytesComesWholeAndInOrder) {
    const std::string paste = "h\xc3\xa9llo \xe2\x82\xac\xf0\x9f\x98\x80\x1b[A\x1b[1;5C\x1b\x1bx";
    type_late("Z");
    type(paste);
    const auto start = Clock::now();
    std::vector<int> keys = read_keys(paste.size());
    EXPECT_EQ(keys, bytes_of(paste));
    EXPECT_LT(seconds_since(start), 2.5);

    type("ab");
    screen->nodelay(true);
    EXPECT_EQ(screen->getch(), 'a');
    EXPECT_EQ(screen->getch(), 'b');
    EXPECT_EQ(screen->getch(), -1);
    EXPECT_EQ(screen->read_status(), ReadStatus::NothingWaiting);
    screen->nodelay(false);
}

// With keypad translation on, curses reads ahead to decode a sequence; what it
// could not decode it keeps, and the next reads must give it at once even
// though the terminal has nothing more to read.
TEST_F(PtyScreenTest, BytesCursesKeepsBackAreNotMissed) {
    screen->keypad(true);
    type_late("Z");
    type("\x1bOA");
    EXPECT_EQ(read_key(*screen), KEY_UP);
    type("\x1b[99zq");  // no such key
    const auto start = Clock::now();
    std::vector<int> keys = read_keys(6);
    EXPECT_EQ(keys, bytes_of("\x1b[99zq"));
    EXPECT_LT(seconds_since(start), 2.5);
}

// Half-delay: nothing within the limit gives -1, a key within it the key; raw
// mode ends it, and the next read blocks again.
TEST_F(PtyScreenTest, HalfDelayWaitsItsTenthsThenGivesUp) {
    ASSERT_EQ(screen->halfdelay(1), SCREEN_OK);
    const auto start = Clock::now();
    EXPECT_EQ(screen->getch(), -1);
    EXPECT_EQ(screen->read_status(), ReadStatus::NothingWaiting);
    EXPECT_GE(seconds_since(start), 0.09);
    type("[");
    EXPECT_EQ(screen->getch(), '[');
    EXPECT_EQ(screen->halfdelay(0), SCREEN_ERR);
    screen->raw();
    type_late("Z");
    EXPECT_EQ(read_key(*screen), 'Z');
    EXPECT_GE(seconds_since(start), 1.0);
}

// The worst instant for an ending signal: the flag was just checked and the
// read is about to wait. It must end the read, in every mode that waits.
TEST_F(PtyScreenTest, EndingSignalAtTheWorstInstantEndsTheRead) {
    type_late("Z");
    g_raise_in_hook = SIGTERM;
    sys_overrides().before_input_wait = raise_in_hook;
    const auto start = Clock::now();
    try {
        read_key(*screen);
        ADD_FAILURE() << "the read waited for a key";
    } catch (const TerminationRequest& t) {
        EXPECT_EQ(t.signal, SIGTERM);
    }
    EXPECT_LT(seconds_since(start), 2.5);
    g_raise_in_hook = SIGHUP;
    screen->halfdelay(50);
    EXPECT_THROW(screen->getch(), TerminationRequest);
}

// A resize that came before the read is drawn first; the key still comes.
TEST_F(PtyScreenTest, ResizeIsDrawnNotTyped) {
    resize_pending = 1;
    struct winsize ws{};
    ws.ws_row = 10;
    ws.ws_col = 40;
    ::ioctl(master, TIOCSWINSZ, &ws);
    type("k");
    int redraws = 0;
    EXPECT_EQ(read_key(*screen, [&] { ++redraws; }), 'k');
    // (Told of the new size, the library queues a resize of its own: drawn too.)
    EXPECT_GE(redraws, 1);
    EXPECT_EQ(screen->rows(), 10);
    EXPECT_EQ(screen->cols(), 40);
}

// The far end gone: the read ends at once with TerminalLost.
TEST_F(PtyScreenTest, LostTerminalEndsTheReadPromptly) {
    type("x");
    EXPECT_EQ(read_key(*screen), 'x');
    close_far_end();
    const auto start = Clock::now();
    EXPECT_THROW(read_key(*screen), TerminalLost);
    EXPECT_LT(seconds_since(start), 2.5);
}
