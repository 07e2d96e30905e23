#include "input/warnings.h"

#include <cstdio>
#include <vector>

namespace {

struct WarningQueue {
    bool held = false;
    std::vector<std::string> lines;
};

// Never destroyed: the queue may be flushed by a function given to atexit,
// which can run after the static objects are gone.
WarningQueue& queue() {
    static auto* q = new WarningQueue;
    return *q;
}

void print_line(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

void config_warning(const std::string& text) {
    std::string line = "inkwren: " + text + "\n";
    if (queue().held) queue().lines.push_back(std::move(line));
    else print_line(line);
}

void hold_config_warnings() { queue().held = true; }

void flush_config_warnings() {
    auto& q = queue();
    q.held = false;
    for (const auto& line : q.lines) print_line(line);
    q.lines.clear();
}
