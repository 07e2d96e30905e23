// Injectable services, so that tests never touch the real user's world.
#pragma once

#include <csignal>
#include <functional>
#include <map>
#include <optional>
#include <string>

// Environment variable, none when unset. Tests may override (see below).
std::optional<std::string> env_get(const std::string& name);
// Sets a variable of the process (seen by child programs and the terminal
// library), and drops any test override of it.
void env_set(const std::string& name, const std::string& value);

// Home directory from HOME (then the password database); none when there is no
// usable home, in which case no configuration file is read or written.
std::optional<std::string> home_dir();

// Monotonic clock in seconds, and a sleep; both replaceable in tests.
double monotonic_seconds();
void sleep_seconds(double seconds);

// Writes bytes to the controlling terminal (/dev/tty); false when it cannot.
bool tty_write(const std::string& bytes);

// Root of the power-supply tree ("/sys/class/power_supply" unless overridden).
std::string power_supply_root();

// Signals that would end the process only set a flag, the first one to come
// winning. The terminal's key read turns that flag into a TerminationRequest,
// so that the program unwinds through the screen wrapper, which gives the
// terminal back, rescues unsaved text and then ends the way the first signal
// asked. Later signals never cut that short: the handlers stay in place while
// the editor unwinds, and from then on the signals are held (blocked) until
// the process is gone; only SIGKILL ends it sooner. Deliberately not a
// std::exception: handlers of ordinary errors must not swallow it. (With ISIG
// off, Ctrl+C and Ctrl+\ are keys; SIGINT and SIGQUIT can only come from
// another process then.) SIGXFSZ is ignored: a write past the file-size limit
// fails with EFBIG, a save error like any other.
inline constexpr int TERMINATION_SIGNALS[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGPIPE,
                                              SIGXCPU, SIGUSR1, SIGUSR2, SIGALRM};
struct TerminationRequest {
    int signal = 0;
};
void install_termination_handlers();
// Throws TerminationRequest (and clears the flag) when such a signal arrived.
void throw_if_terminated();
// Blocks every termination signal for the rest of the process: called once
// the program has decided to end, before its last work (the rescue file).
void hold_termination_signals();
// Ends the process as signal sig does by default, after the held work.
[[noreturn]] void end_by_signal(int sig);

// How a wait for input ended.
enum class InputWait {
    Taken,        // take_now had it: input that was there before the wait
    Ready,        // the descriptor has input (or its end, or an error) to read
    TimedOut,     // nothing came in time
    Interrupted,  // a signal was handled (a resize, say)
    Failed,       // the wait itself failed
};
// Waits until fd has something to read, timeout_ms passes (-1: no limit, 0: a
// look only) or a signal is handled. An ending signal ends the wait at any
// instant, one that came just before the wait included: the ending and resize
// signals are held from the flag check on and let through only inside the
// wait itself (ppoll), so none can fall between the check and the wait.
// take_now runs while they are held, after the check and before the wait: it
// takes input that is already there (bytes the terminal library keeps back)
// and says whether there is no need to wait. Throws TerminationRequest.
InputWait wait_for_input(int fd, int timeout_ms, const std::function<bool()>& take_now = {});

// --- test seams ---
struct SysOverrides {
    double (*clock)() = nullptr;
    void (*sleep)(double) = nullptr;
    bool (*tty_writer)(const std::string&) = nullptr;
    std::optional<std::string> power_supply_root;
    // Variables seen by env_get in place of the real environment; a none value
    // makes the variable look unset.
    std::map<std::string, std::optional<std::string>> env;
    // Replaces the password-database lookup of home_dir.
    std::optional<std::string> (*passwd_home)() = nullptr;
    // Runs in wait_for_input after the checks, just before the wait: a test
    // raises a signal there, at the worst instant.
    void (*before_input_wait)() = nullptr;
};
SysOverrides& sys_overrides();
