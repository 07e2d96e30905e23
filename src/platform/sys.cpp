/*
 * Gives access to the environment, the home directory, the clock, sleeping, terminal writes and
 * the power-supply path. Each of these looks at sys_overrides() first, so tests can replace it.
 * Also implements the ending-signal scheme. A handler only records the first signal, and
 * throw_if_terminated turns it into a TerminationRequest. wait_for_input blocks the ending and
 * resize signals from its flag check onward and lets them through only inside ppoll.
 * hold_termination_signals followed by end_by_signal ends the process with the signal's default
 * action.
 */
#include "platform/sys.h"

#include "tables/constants.h"

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

volatile std::sig_atomic_t g_termination_signal = 0;

void on_termination_signal(int sig) {
    // Only the first signal is kept; later ones do not overwrite it.
    if (g_termination_signal == 0) g_termination_signal = sig;
}

sigset_t termination_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : TERMINATION_SIGNALS) sigaddset(&set, sig);
    return set;
}

// The signals that end a wait for input: the ending ones and a resize.
sigset_t wake_set() {
    sigset_t set = termination_set();
    sigaddset(&set, SIGWINCH);
    return set;
}

std::optional<std::string> passwd_home() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it has no limit to give, so a fixed size is used instead.
    std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd pw{};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) != 0 || found == nullptr) return std::nullopt;
    // A missing entry, a lookup error or an empty directory all give none.
    if (found->pw_dir == nullptr || found->pw_dir[0] == '\0') return std::nullopt;
    return std::string(found->pw_dir);
}

}  // namespace

SysOverrides& sys_overrides() {
    // A function-local static is created on first use, whatever order other statics are
    // initialised in.
    static SysOverrides o;
    return o;
}

std::optional<std::string> env_get(const std::string& name) {
    const auto& env = sys_overrides().env;
    // An override entry wins even when its value is none, which makes the variable look unset.
    if (auto it = env.find(name); it != env.end()) return it->second;
    const char* v = std::getenv(name.c_str());
    if (v == nullptr) return std::nullopt;
    return std::string(v);
}

void env_set(const std::string& name, const std::string& value) {
    // Without dropping the override, env_get would keep returning the test value instead of the
    // new one.
    sys_overrides().env.erase(name);
    ::setenv(name.c_str(), value.c_str(), 1);
}

std::optional<std::string> home_dir() {
    // An empty HOME counts as unset.
    if (auto home = env_get("HOME"); home && !home->empty()) return home;
    auto lookup = sys_overrides().passwd_home ? sys_overrides().passwd_home : passwd_home;
    return lookup();
}

double monotonic_seconds() {
    if (sys_overrides().clock) return sys_overrides().clock();
    struct timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void sleep_seconds(double seconds) {
    if (sys_overrides().sleep) {
        sys_overrides().sleep(seconds);
        return;
    }
    // The negated test also rejects NaN, as well as zero and negative values.
    if (!(seconds > 0)) return;
    struct timespec req{};
    req.tv_sec = static_cast<time_t>(seconds);
    // For example, 1.25 s becomes 1 s and 250000000 ns.
    req.tv_nsec = static_cast<long>((seconds - std::floor(seconds)) * 1e9);
    struct timespec rem{};
    while (::nanosleep(&req, &rem) != 0 && errno == EINTR) req = rem;
}

bool tty_write(const std::string& bytes) {
    if (sys_overrides().tty_writer) return sys_overrides().tty_writer(bytes);
    // O_NOCTTY stops the open from making this the controlling terminal. The terminal is opened
    // and closed on every call.
    int fd = ::open(std::string(TTY_PATH).c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        // A short write is continued from where it stopped.
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    return ok;
}

std::string power_supply_root() {
    if (sys_overrides().power_supply_root) return *sys_overrides().power_supply_root;
    return "/sys/class/power_supply";
}

void install_termination_handlers() {
    struct sigaction sa{};
    sa.sa_handler = on_termination_signal;
    // Handlers never interrupt one another.
    sa.sa_mask = termination_set();
    // The key wait (ppoll) returns on a signal whatever the flags; without
    // SA_RESTART other slow calls (a write to a stuck terminal) return too.
    sa.sa_flags = 0;
    for (int sig : TERMINATION_SIGNALS) ::sigaction(sig, &sa, nullptr);
    // With SIGXFSZ ignored, writing past the file-size limit fails with EFBIG instead of ending
    // the process.
    std::signal(SIGXFSZ, SIG_IGN);
}

void hold_termination_signals() {
    const sigset_t set = termination_set();
    ::sigprocmask(SIG_BLOCK, &set, nullptr);
}

void end_by_signal(int sig) {
    struct sigaction sa{};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
    // Pending while held; let this one alone through.
    ::raise(sig);
    // The signal is still held, so raise left it pending. Unblocking it alone delivers it with the
    // default action, while the other ending signals stay held.
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    ::sigprocmask(SIG_UNBLOCK, &one, nullptr);
    ::_exit(128 + sig);
}

void throw_if_terminated() {
    int sig = g_termination_signal;
    if (sig != 0) {
        // Clearing the flag first makes each signal throw only once.
        g_termination_signal = 0;
        throw TerminationRequest{sig};
    }
}

InputWait wait_for_input(int fd, int timeout_ms, const std::function<bool()>& take_now) {
    const sigset_t wake = wake_set();
    sigset_t before;
    ::sigprocmask(SIG_BLOCK, &wake, &before);
    // Put back on every way out; a signal held meanwhile is handled then.
    struct Unhold {
        const sigset_t& mask;
        bool done = false;
        // Runs once: explicitly before the final check, or from the destructor when the first
        // check or take_now throws.
        void now() {
            if (!done) ::sigprocmask(SIG_SETMASK, &mask, nullptr);
            done = true;
        }
        ~Unhold() { now(); }
    } unhold{before};

    InputWait result;
    // A signal that arrived before the block is seen here. One that arrives later stays pending
    // until ppoll unblocks it.
    throw_if_terminated();
    if (take_now && take_now()) {
        result = InputWait::Taken;
    } else {
        if (sys_overrides().before_input_wait) sys_overrides().before_input_wait();
        struct pollfd p{};
        p.fd = fd;
        p.events = POLLIN;
        struct timespec limit{};
        limit.tv_sec = timeout_ms / 1000;
        // For example, 2500 ms becomes 2 s and 500000000 ns.
        limit.tv_nsec = static_cast<long>(timeout_ms % 1000) * 1000000L;
        // The signal mask of the caller, so signals it holds (an ending under
        // way holds the ending ones) stay held during the wait too.
        const int n = ::ppoll(&p, 1, timeout_ms < 0 ? nullptr : &limit, &before);
        // errno is saved at once, before any later call can change it.
        const int err = errno;
        if (n > 0) result = InputWait::Ready;
        else if (n == 0) result = InputWait::TimedOut;
        else result = err == EINTR ? InputWait::Interrupted : InputWait::Failed;
    }
    // Restoring the mask delivers any signal held meanwhile, so the check below sees it.
    unhold.now();
    // A key already taken is handed on; the next read ends the program.
    if (result != InputWait::Taken) throw_if_terminated();
    return result;
}
