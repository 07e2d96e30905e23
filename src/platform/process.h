// Runs external programs: an argument vector, never a shell.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct ProcessOptions {
    std::optional<std::string> stdin_data;  // piped to the child; none: stdin inherited
    bool capture_stdout = false;            // else inherited, or discarded if discard_stdout
    bool discard_stdout = false;
    bool capture_stderr = false;            // else inherited, or discarded if discard_stderr
    bool discard_stderr = false;
    double timeout_seconds = 0;             // 0: no time-out
    size_t max_output_bytes = 0;            // per captured stream; beyond it the child is killed; 0: no limit
    // A child still writing captured output when its time is up gets another
    // period whenever the last one brought at least this many bytes, so that
    // a large output meets max_output_bytes however busy the machine is.
    // 0: the time-out is final.
    size_t still_writing_bytes = 0;
    // The child leads a session of its own without a controlling terminal, so
    // that nothing it starts can open /dev/tty and read the editor's keys. At
    // its time-out its whole process group is killed.
    bool new_session = false;
};

struct ProcessResult {
    bool started = false;    // false: program not found on PATH or could not be started
    bool timed_out = false;  // killed (SIGKILL) at its time-out and reaped
    int exit_status = -1;    // exit code, or 128 + signal number
    bool output_overflow = false;  // killed (SIGKILL) for writing more than max_output_bytes, and reaped
    std::string out;         // captured standard output
    std::string err;         // captured standard error
};

// Looks the program up on PATH (our own lookup: a name with "/" is used as it
// is), spawns it with argv (argv[0] is the program), close-on-exec on every
// descriptor of ours, EINTR-safe, and waits for it, killing it at the time-out.
ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// Full path of an executable program found on PATH, or none.
std::optional<std::string> find_program(const std::string& name);
