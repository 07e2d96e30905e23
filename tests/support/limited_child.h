// Runs a piece of a test in a forked child whose address space and time are
// limited, so that a hostile input that still eats memory fails the test
// instead of the machine.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <exception>
#include <functional>
#include <new>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define INKWREN_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define INKWREN_TEST_UNDER_ASAN 1
#endif
#endif

namespace limited_child {

// The sanitizer reserves terabytes of shadow memory: no address-space limit
// can hold there, so callers skip these runs under it.
inline bool available() {
#ifdef INKWREN_TEST_UNDER_ASAN
    return false;
#else
    return true;
#endif
}

constexpr size_t MiB = size_t(1) << 20;

// Address space the process holds now.
inline size_t current_vm_bytes() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long pages = 0;
    if (std::fscanf(f, "%lu", &pages) != 1) pages = 0;
    std::fclose(f);
    return size_t(pages) * size_t(::sysconf(_SC_PAGESIZE));
}

struct Outcome {
    std::string text;   // what fn returned, or "exception: <what>", or "out of memory"
    bool finished = false;  // the child reached its end on its own
    int signal = 0;         // the signal that ended it (SIGXCPU: out of time, SIGALRM: stuck)
};

// fn runs in the child under a limit of `bytes` of address space (added to
// what the child holds already when extra is true) and `seconds` of
// processor time.
inline Outcome run(const std::function<std::string()>& fn, size_t bytes, unsigned seconds, bool extra = false) {
    int fds[2];
    if (::pipe(fds) != 0) return {"pipe failed", false, 0};
    pid_t pid = ::fork();
    if (pid < 0) return {"fork failed", false, 0};
    if (pid == 0) {
        ::close(fds[0]);
        size_t limit = extra ? current_vm_bytes() + bytes : bytes;
        struct rlimit rl{limit, limit};
        ::setrlimit(RLIMIT_AS, &rl);
        // Processor time, not the clock: a busy machine slows the child
        // without making it use more. The alarm only ends a child that waits.
        struct rlimit cpu{seconds, seconds + 1};
        ::setrlimit(RLIMIT_CPU, &cpu);
        ::alarm(seconds * 10);
        std::string text;
        try {
            text = fn();
        } catch (const std::bad_alloc&) {
            text = "out of memory";
        } catch (const std::exception& e) {
            text = std::string("exception: ") + e.what();
        }
        for (size_t done = 0; done < text.size();) {
            ssize_t n = ::write(fds[1], text.data() + done, text.size() - done);
            if (n <= 0) break;
            done += size_t(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    Outcome out;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.text.append(buf, size_t(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    out.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (WIFSIGNALED(status)) out.signal = WTERMSIG(status);
    return out;
}

}  // namespace limited_child
