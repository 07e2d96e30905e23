/*
 * Finds a program on PATH and runs it with posix_spawn, without a shell, optionally connecting
 * pipes to its standard input, output and error. Once the child is started, a poll loop feeds the
 * input and collects the output until every pipe end of ours is closed, and then the child is
 * reaped. Pipes owns the parent's descriptors, so every early return closes them. SigpipeBlock
 * lasts for the whole run, so a write to a child that has exited fails instead of signalling the
 * editor. A time-out or too much output ends the child with SIGKILL and a blocking reap.
 */
#include "platform/process.h"

#include "platform/sys.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawn, so the child gets the process environment as it is now, including
// anything env_set has changed.
extern char** environ;

namespace {

// Real time even when tests replace the editor's clock: a time-out must really end.
double now() {
    struct timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

bool is_executable_file(const std::string& path) {
    struct stat st{};
    // Both tests are needed: access alone accepts a searchable directory, and S_ISREG alone
    // accepts a file without execute permission. stat follows symbolic links, so a link to a
    // program counts.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

void close_fd(int& fd) {
    // Resetting to -1 makes a second call harmless, so the Pipes destructor can run after a
    // descriptor was already closed by hand.
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Our ends of the pipes, closed however run_process ends.
struct Pipes {
    int in_r = -1, in_w = -1, out_r = -1, out_w = -1, err_r = -1, err_w = -1;
    ~Pipes() {
        for (int* fd : {&in_r, &in_w, &out_r, &out_w, &err_r, &err_w}) close_fd(*fd);
    }
};

bool make_pipe(int& r, int& w) {
    int fds[2];
    // Close-on-exec keeps these ends out of every child; only the copies that dup2 puts on
    // descriptors 0, 1 and 2 survive the exec.
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    r = fds[0];
    w = fds[1];
    return true;
}

int status_of(int wstatus) {
    if (WIFEXITED(wstatus)) return WEXITSTATUS(wstatus);
    // For example, a child killed by SIGKILL (9) reports 137.
    if (WIFSIGNALED(wstatus)) return 128 + WTERMSIG(wstatus);
    return -1;
}

int wait_blocking(pid_t pid) {
    int st = 0;
    // Retries when a signal interrupts the wait; any other error gives -1.
    while (::waitpid(pid, &st, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status_of(st);
}

// Reads what is there; false at end of file or on error.
bool drain(int fd, std::string& into) {
    // Reads only one chunk and then returns to the poll loop. Because the descriptor is
    // non-blocking, EAGAIN means the stream is still open but empty right now, so the caller keeps
    // it.
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            into.append(buf, static_cast<size_t>(n));
            return true;
        }
        if (n == 0) return false;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

// A child that has gone away makes our writes fail with EPIPE instead of
// ending the editor with SIGPIPE.
class SigpipeBlock {
public:
    SigpipeBlock() {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        // Records whether a SIGPIPE was already pending before the run, so the destructor removes
        // only one that the run itself produced.
        was_pending_ = sigismember(&pending, SIGPIPE) == 1;
        ::pthread_sigmask(SIG_BLOCK, &set, &old_);
    }
    ~SigpipeBlock() {
        sigset_t pending;
        sigpending(&pending);
        if (!was_pending_ && sigismember(&pending, SIGPIPE) == 1) {
            sigset_t set;
            sigemptyset(&set);
            sigaddset(&set, SIGPIPE);
            struct timespec zero{};
            // A zero time-out takes the pending SIGPIPE off without waiting, so restoring the old
            // mask does not deliver it.
            while (::sigtimedwait(&set, nullptr, &zero) < 0 && errno == EINTR) {
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }

private:
    sigset_t old_;
    bool was_pending_ = false;
};

}  // namespace

std::optional<std::string> find_program(const std::string& name) {
    if (name.empty()) return std::nullopt;
    // A name containing a slash skips PATH and is used as it stands, relative to the working
    // directory.
    if (name.find('/') != std::string::npos) {
        if (is_executable_file(name)) return name;
        return std::nullopt;
    }
    std::string path = env_get("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
    size_t start = 0;
    for (;;) {
        size_t colon = path.find(':', start);
        std::string dir = path.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        // For example, PATH "/bin::/usr/bin" tries /bin/name, then ./name, then /usr/bin/name.
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;  // empty entry: here
        if (is_executable_file(candidate)) return candidate;
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return std::nullopt;
}

ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options) {
    ProcessResult result;
    if (argv.empty()) return result;
    auto program = find_program(argv[0]);
    if (!program) return result;

    Pipes p;
    // If a later pipe fails, the Pipes destructor closes the ones already made; started stays
    // false.
    if (options.stdin_data && !make_pipe(p.in_r, p.in_w)) return result;
    if (options.capture_stdout && !make_pipe(p.out_r, p.out_w)) return result;
    if (options.capture_stderr && !make_pipe(p.err_r, p.err_w)) return result;

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Only the child's ends are placed on 0, 1 and 2. A discard applies only to a stream that is
    // not captured.
    if (p.in_r >= 0) posix_spawn_file_actions_adddup2(&fa, p.in_r, STDIN_FILENO);
    if (p.out_w >= 0) {
        posix_spawn_file_actions_adddup2(&fa, p.out_w, STDOUT_FILENO);
    } else if (options.discard_stdout) {
        posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    if (p.err_w >= 0) {
        posix_spawn_file_actions_adddup2(&fa, p.err_w, STDERR_FILENO);
    } else if (options.discard_stderr) {
        posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }

    // The child starts with no blocked signals and default actions for those
    // the editor handles or ignores.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t empty, defaults;
    sigemptyset(&empty);
    sigemptyset(&defaults);
    // Dispositions set to ignore survive exec, so resetting them matters for the signals the
    // editor ignores, such as SIGXFSZ.
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGWINCH, SIGCHLD, SIGXFSZ})
        sigaddset(&defaults, sig);
    // Without this the child would start with the editor's mask, including the SIGPIPE blocked
    // below.
    posix_spawnattr_setsigmask(&attr, &empty);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (options.new_session) flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attr, flags);

    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    // Created before the spawn and destroyed at whichever return ends the function, so it covers
    // every write to the child's input.
    SigpipeBlock no_sigpipe;
    pid_t pid = -1;
    // glibc reports a failed exec (bad format, missing interpreter, no
    // permission) here, so such a program counts as not started.
    int rc = ::posix_spawn(&pid, program->c_str(), &fa, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return result;
    result.started = true;
    // Our copies of the child's ends must go. Otherwise the output pipes would never report end of
    // file, because we would still hold a write end ourselves.
    close_fd(p.in_r);
    close_fd(p.out_w);
    close_fd(p.err_w);

    for (int fd : {p.in_w, p.out_r, p.err_r}) {
        // Non-blocking, so a large input is written in parts and one stream that is full or empty
        // never stalls the others.
        if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    const std::string& input = options.stdin_data ? *options.stdin_data : std::string();
    size_t written = 0;
    // With no input, the child's standard input reaches end of file at once.
    if (p.in_w >= 0 && input.empty()) close_fd(p.in_w);

    const bool timed = options.timeout_seconds > 0;
    double deadline = now() + options.timeout_seconds;
    size_t captured_at_period_start = 0;
    // Past the deadline: ended, unless the child is still writing fast enough.
    auto time_is_up = [&] {
        if (now() < deadline) return false;
        const size_t captured = result.out.size() + result.err.size();
        const bool still_writing = p.out_r >= 0 || p.err_r >= 0;
        if (options.still_writing_bytes > 0 && still_writing &&
            captured - captured_at_period_start >= options.still_writing_bytes) {
            captured_at_period_start = captured;
            deadline = now() + options.timeout_seconds;
            return false;
        }
        return true;
    };
    auto kill_and_reap = [&](bool overflow = false) {
        ::kill(options.new_session ? -pid : pid, SIGKILL);
        (overflow ? result.output_overflow : result.timed_out) = true;
        // SIGKILL cannot be caught, so this blocking wait ends.
        result.exit_status = wait_blocking(pid);
        return result;
    };
    auto over_limit = [&](const std::string& captured) {
        // The limit applies to each stream separately and is exceeded only when the size is
        // strictly greater. Because a read appends up to 64 KiB, the kept output can pass the
        // limit by up to that much.
        return options.max_output_bytes > 0 && captured.size() > options.max_output_bytes;
    };

    while (p.in_w >= 0 || p.out_r >= 0 || p.err_r >= 0) {
        int wait_ms = -1;
        if (timed) {
            if (time_is_up()) return kill_and_reap();
            // The extra millisecond stops truncation from waking poll just before the deadline and
            // spinning. For example, 0.0004 s left gives 0 + 1 = 1 ms.
            wait_ms = static_cast<int>(std::max(0.0, deadline - now()) * 1000) + 1;
        }
        struct pollfd fds[3];
        int n = 0;
        if (p.in_w >= 0) fds[n++] = {p.in_w, POLLOUT, 0};
        if (p.out_r >= 0) fds[n++] = {p.out_r, POLLIN, 0};
        if (p.err_r >= 0) fds[n++] = {p.err_r, POLLIN, 0};
        int ready = ::poll(fds, static_cast<nfds_t>(n), wait_ms);
        if (ready < 0) {
            if (errno == EINTR) continue;
            // A failing poll leaves the loop and goes straight to reaping.
            break;
        }
        for (int i = 0; i < n; ++i) {
            // revents also reports POLLHUP and POLLERR. A read end then reaches end of file in
            // drain, and a write end fails with EPIPE and is closed.
            if (fds[i].revents == 0) continue;
            int fd = fds[i].fd;
            if (fd == p.in_w) {
                ssize_t w = ::write(fd, input.data() + written, input.size() - written);
                if (w > 0) written += static_cast<size_t>(w);
                bool retry = w < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK);
                // A retryable error leaves the descriptor open for the next poll. Finishing the
                // input or any other error closes it.
                if (written >= input.size() || (w < 0 && !retry)) close_fd(p.in_w);
            } else if (fd == p.out_r) {
                if (!drain(fd, result.out)) close_fd(p.out_r);
                if (over_limit(result.out)) return kill_and_reap(true);
            } else if (fd == p.err_r) {
                if (!drain(fd, result.err)) close_fd(p.err_r);
                if (over_limit(result.err)) return kill_and_reap(true);
            }
        }
    }

    if (!timed) {
        result.exit_status = wait_blocking(pid);
        return result;
    }
    for (;;) {
        int st = 0;
        // Checking without blocking keeps the deadline in force when a child has closed its output
        // but is still running.
        pid_t r = ::waitpid(pid, &st, WNOHANG);
        if (r == pid) {
            result.exit_status = status_of(st);
            return result;
        }
        // For any waitpid error other than EINTR, the function returns with exit_status still -1.
        if (r < 0 && errno != EINTR) return result;
        if (time_is_up()) return kill_and_reap();
        // Sleeps at most 5 ms, and less when the deadline is closer.
        struct timespec pause{0, static_cast<long>(std::clamp(deadline - now(), 0.0, 0.005) * 1e9)};
        ::nanosleep(&pause, nullptr);
    }
}
