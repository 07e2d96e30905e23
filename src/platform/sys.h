// Injectable services, so that tests never touch the real user's world.
#pragma once

#include <optional>
#include <string>

// Environment variable, none when unset. Tests may override (see below).
std::optional<std::string> env_get(const std::string& name);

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

// --- test seams ---
struct SysOverrides {
    double (*clock)() = nullptr;
    void (*sleep)(double) = nullptr;
    bool (*tty_writer)(const std::string&) = nullptr;
    std::optional<std::string> power_supply_root;
};
SysOverrides& sys_overrides();
