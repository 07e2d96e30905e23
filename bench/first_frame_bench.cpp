// What a user waits for when opening a document: from process start until the
// first full frame is on the terminal, measured from outside through a
// pseudo-terminal of 80x24, side by side with nano on the same file.
//   first_frame_bench INKWREN DOCUMENT [DOCUMENT ...] [--runs N] [--term TERM]
// TERM is xterm-256color unless given: with it the editor asks the terminal
// for its font size at start and waits up to 0.3 s for the window to change,
// which a pseudo-terminal never does; another TERM shows the time without it.
// Plain-text documents are also opened in nano when it is installed (nothing is
// installed here); the ratio of the medians is printed. A frame counts as done
// with the last byte written before the program falls quiet for QUIET_MS, once
// it has written at least FRAME_MIN_BYTES: the terminal set-up written before
// the document is read is much shorter than a screen of text, and a long read
// after it must not pass for the end of the frame.
#include "support/temp_dir.h"
#include <pty.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int QUIET_MS = 400;
constexpr int GIVE_UP_MS = 15000;
constexpr size_t FRAME_MIN_BYTES = 512;

// Milliseconds from fork to the last byte before the program fell quiet;
// none when it wrote nothing or ended first.
std::string term_name = "xterm-256color";

std::optional<double> time_first_frame(const std::vector<std::string>& argv, const std::string& home) {
    struct winsize ws {};
    ws.ws_row = 24;
    ws.ws_col = 80;
    int master = -1;
    Clock::time_point start = Clock::now();
    pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        std::string h = "HOME=" + home;
        const char* path = std::getenv("PATH");
        std::string p = std::string("PATH=") + (path ? path : "/usr/bin:/bin");
        std::string t = "TERM=" + term_name;
        char* env[] = {const_cast<char*>(h.c_str()), const_cast<char*>(p.c_str()), const_cast<char*>(t.c_str()),
                       const_cast<char*>("LANG=C.UTF-8"), nullptr};
        execve(args[0], args.data(), env);
        _exit(127);
    }
    std::optional<Clock::time_point> last;
    size_t total = 0;
    char buf[65536];
    for (;;) {
        int wait_ms = last && total >= FRAME_MIN_BYTES ? QUIET_MS : GIVE_UP_MS;
        if (Clock::now() - start > std::chrono::milliseconds(GIVE_UP_MS)) break;
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(master, &fds);
        struct timeval tv {wait_ms / 1000, (wait_ms % 1000) * 1000};
        int r = select(master + 1, &fds, nullptr, nullptr, &tv);
        if (r < 0) break;
        if (r == 0) break;  // quiet: the frame is complete
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) {
            last.reset();  // the program ended
            break;
        }
        total += static_cast<size_t>(n);
        last = Clock::now();
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(master);
    if (!last || total == 0) return std::nullopt;
    return std::chrono::duration<double, std::milli>(*last - start).count();
}

std::optional<std::string> find_program(const char* name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t pos = 0;
    while (pos <= dirs.size()) {
        size_t end = dirs.find(':', pos);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(pos, end - pos) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        pos = end + 1;
    }
    return std::nullopt;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::optional<double> measure(const std::vector<std::string>& argv, const std::string& home, int runs) {
    time_first_frame(argv, home);  // warms the page cache and writes first-start files
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        if (auto t = time_first_frame(argv, home)) times.push_back(*t);
    if (times.empty()) return std::nullopt;
    return median(times);
}

bool is_plain_text(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    return ext == ".txt" || ext == ".md" || ext == ".fountain";
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> docs;
    int runs = 7;
    std::string binary;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--term" && i + 1 < argc)
            term_name = argv[++i];
        else if (binary.empty())
            binary = a;
        else
            docs.push_back(a);
    }
    if (binary.empty() || docs.empty()) {
        std::fprintf(stderr, "usage: first_frame_bench INKWREN DOCUMENT [DOCUMENT ...] [--runs N] [--term TERM]\n");
        return 2;
    }
    binary = std::filesystem::absolute(binary).string();
    TempDir bench_home;
    const std::string& home = bench_home.path();
    std::optional<std::string> nano = find_program("nano");
    if (!nano) std::printf("nano: not installed, no comparison\n");

    for (const std::string& doc : docs) {
        std::printf("%s (median of %d runs, process start to first full frame, 80x24, TERM=%s)\n", doc.c_str(), runs,
                    term_name.c_str());
        std::optional<double> ours = measure({binary, doc}, home, runs);
        if (ours)
            std::printf("  inkwren  %8.1f ms\n", *ours);
        else
            std::printf("  inkwren  no frame\n");
        if (nano && is_plain_text(doc)) {
            std::optional<double> theirs = measure({*nano, "--ignorercfiles", doc}, home, runs);
            if (theirs) {
                std::printf("  nano     %8.1f ms\n", *theirs);
                if (ours) std::printf("  ratio    %8.2f (budget 1.5)\n", *ours / *theirs);
            }
        } else if (!is_plain_text(doc) && ours) {
            std::printf("  budget    250.0 ms: %s\n", *ours <= 250.0 ? "met" : "missed");
        }
    }
    return 0;
}
