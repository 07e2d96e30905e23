// Injectable services, so that tests never touch the real user's world.
#pragma once

#include <csignal>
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

// Signals that would end the process only set a flag. The terminal's key read
// turns that flag into a TerminationRequest, so that the program unwinds
// through the screen wrapper, which gives the terminal back, and then ends the
// way the signal asked. Deliberately not a std::exception: handlers of
// ordinary errors must not swallow it. (With ISIG off, Ctrl+C and Ctrl+\ are
// keys; SIGINT and SIGQUIT can only come from another process then.)
inline constexpr int TERMINATION_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM};
struct TerminationRequest {
    int signal = 0;
};
void install_termination_handlers();
// Throws TerminationRequest (and clears the flag) when such a signal arrived.
void throw_if_terminated();
// For the last work after the editor has gone (writing a rescue file): a
// further ending signal ends the process at once, one that already came
// included. A hang-up is ignored instead: the terminal is gone already, and
// the hang-up that follows a lost terminal must not cut the rescue short.
void end_at_once_on_signals();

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
};
SysOverrides& sys_overrides();
