#include "platform/process.h"
#include "platform/sys.h"
#include "support/temp_dir.h"

#include <chrono>
#include <fcntl.h>
#include <sstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Puts a folder of fake programs first on PATH (as env_get sees it).
class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override { sys_overrides().env["PATH"] = dir.path() + ":/usr/bin:/bin"; }
    void TearDown() override { sys_overrides().env.erase("PATH"); }

    std::string tool(const std::string& name, const std::string& body, mode_t mode = 0755) {
        std::string p = dir.write(name, body);
        ::chmod(p.c_str(), mode);
        return p;
    }

    TempDir dir;
};

double seconds_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

TEST_F(ProcessTest, PipesStdinAndCapturesBothStreams) {
    tool("fake-paste", "#!/bin/sh\ncat\necho oops >&2\nexit 3\n");
    ProcessOptions o;
    o.stdin_data = std::string(1 << 20, 'q') + "end";  // far more than a pipe holds
    o.capture_stdout = o.capture_stderr = true;
    ProcessResult r = run_process({"fake-paste"}, o);
    EXPECT_TRUE(r.started);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 3);
    EXPECT_EQ(r.out, *o.stdin_data);
    EXPECT_EQ(r.err, "oops\n");
}

TEST_F(ProcessTest, ArgumentsAreNeverSeenByAShell) {
    ProcessOptions o;
    o.capture_stdout = true;
    ProcessResult r = run_process({"printf", "%s|", "a b", "$HOME", "`id`;x"}, o);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, "a b|$HOME|`id`;x|");
}

TEST_F(ProcessTest, ProgramThatStopsReadingDoesNotKillUs) {
    ProcessOptions o;
    o.stdin_data = std::string(4 << 20, 'x');
    o.discard_stdout = o.discard_stderr = true;
    ProcessResult r = run_process({"true"}, o);
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.exit_status, 0);
}

// What the program wrote before its time-out is kept. Its time-out is doubled
// until the program has had time to write at all, however busy the machine:
// the outcome never depends on how fast it starts.
TEST_F(ProcessTest, HangingProgramIsKilledAtItsTimeOut) {
    tool("fake-hang", "#!/bin/sh\necho partial\nexec sleep 600\n");
    struct Case {
        bool capture;
    } cases[] = {{true}, {false}};  // with a pipe open, and with none
    for (const auto& c : cases) {
        for (double timeout = 0.5;; timeout *= 2) {
            ProcessOptions o;
            o.capture_stdout = c.capture;
            o.discard_stdout = !c.capture;
            o.timeout_seconds = timeout;
            auto t0 = std::chrono::steady_clock::now();
            ProcessResult r = run_process({"fake-hang"}, o);
            EXPECT_TRUE(r.started);
            // Killed, not waited for: the sleep would have taken ten minutes.
            EXPECT_TRUE(r.timed_out);
            EXPECT_EQ(r.exit_status, 128 + 9);
            EXPECT_GE(seconds_since(t0), timeout);
            if (!c.capture || r.out == "partial\n" || timeout > 60) {
                if (c.capture) {
                    EXPECT_EQ(r.out, "partial\n");
                }
                break;
            }
            EXPECT_EQ(r.out, "") << "part of a line";
        }
    }
}

TEST_F(ProcessTest, FastProgramWithTimeOutIsNotKilled) {
    ProcessOptions o;
    o.capture_stdout = true;
    o.timeout_seconds = 5;
    ProcessResult r = run_process({"echo", "hi"}, o);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, "hi\n");
}

TEST_F(ProcessTest, MissingOrUnstartableProgramsCountAsNotStarted) {
    tool("no-shebang", "\x7f" "ELF garbage");
    tool("bad-interpreter", "#!/nonexistent/interpreter\n");
    tool("not-executable", "#!/bin/sh\necho hi\n", 0644);
    for (std::string name : {"inkwren-no-such-tool", "no-shebang", "bad-interpreter", "not-executable"}) {
        ProcessOptions o;
        o.stdin_data = "data";
        o.capture_stdout = true;
        ProcessResult r = run_process({name}, o);
        EXPECT_FALSE(r.started) << name;
        EXPECT_EQ(r.out, "") << name;
    }
    EXPECT_FALSE(run_process({}).started);
}

TEST_F(ProcessTest, FindProgramUsesOurPath) {
    std::string fake = tool("xclip", "#!/bin/sh\n");
    tool("plain-file", "", 0644);
    EXPECT_EQ(find_program("xclip"), fake);
    EXPECT_EQ(find_program("plain-file"), std::nullopt);
    EXPECT_EQ(find_program(fake), fake);  // a name with "/" is used as it is
    EXPECT_EQ(find_program(dir.path()), std::nullopt);
    EXPECT_EQ(find_program(""), std::nullopt);
    sys_overrides().env["PATH"] = dir.path();
    EXPECT_EQ(find_program("sh"), std::nullopt);
}

TEST_F(ProcessTest, ChildInheritsNoDescriptorsOfOurs) {
    ProcessOptions o;
    o.stdin_data = "x";
    o.capture_stdout = o.capture_stderr = true;
    ProcessResult r = run_process({"find", "/proc/self/fd", "-mindepth", "1", "-lname", "pipe:*", "-printf", "%f\n"}, o);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, 6), "0\n1\n2\n");
    // Any other pipe the child holds must be one this test process itself
    // inherited without close-on-exec, never one of the runner's pipes.
    std::istringstream rest(r.out.substr(6));
    for (int fd; rest >> fd;) {
        int flags = ::fcntl(fd, F_GETFD);
        EXPECT_TRUE(flags >= 0 && !(flags & FD_CLOEXEC)) << "leaked descriptor " << fd;
    }
}

// The editor ignores SIGXFSZ (a save past the file-size limit is a save
// error), but a program it starts gets the default action back, as from a shell.
TEST_F(ProcessTest, ChildGetsIgnoredSignalsBackAtTheirDefault) {
    struct sigaction old{};
    struct sigaction ign{};
    ign.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ign, &old);
    ProcessOptions o;
    o.capture_stdout = true;
    ProcessResult r = run_process({"grep", "^SigIgn:", "/proc/self/status"}, o);
    ::sigaction(SIGXFSZ, &old, nullptr);
    ASSERT_EQ(r.exit_status, 0);
    const unsigned long long ignored = std::stoull(r.out.substr(r.out.find(':') + 1), nullptr, 16);
    EXPECT_EQ(ignored & (1ULL << (SIGXFSZ - 1)), 0ULL) << r.out;
}

// A program that writes without end on either stream is stopped once the
// capture limit is reached: the caller's memory is bounded by the limit, not
// by how fast the program writes before its time-out.
TEST_F(ProcessTest, CapturedOutputStopsAtItsLimit) {
    tool("fake-flood-out", "#!/bin/sh\nexec yes\n");
    tool("fake-flood-err", "#!/bin/sh\nexec yes >&2\n");
    for (std::string name : {"fake-flood-out", "fake-flood-err"}) {
        ProcessOptions o;
        o.capture_stdout = true;
        o.capture_stderr = true;
        // Not the time-out but the limit must stop it: the time-out is far
        // beyond what writing the limit takes on any machine.
        o.timeout_seconds = 600;
        o.max_output_bytes = 1 << 20;
        ProcessResult r = run_process({name}, o);
        EXPECT_TRUE(r.started) << name;
        EXPECT_TRUE(r.output_overflow) << name;
        EXPECT_FALSE(r.timed_out) << name;
        EXPECT_EQ(r.exit_status, 128 + 9) << name;
        EXPECT_LE(r.out.size() + r.err.size(), size_t{2} << 20) << name;
    }

    // Output within the limit is all there, and is no overflow.
    ProcessOptions o;
    o.capture_stdout = true;
    o.max_output_bytes = 3;
    ProcessResult r = run_process({"echo", "hi"}, o);
    EXPECT_FALSE(r.output_overflow);
    EXPECT_EQ(r.out, "hi\n");
}
