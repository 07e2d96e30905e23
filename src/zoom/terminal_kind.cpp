// Which terminal runs us, told from the environment alone.
#include "core/ascii.h"
#include "platform/sys.h"
#include "tables/constants.h"
#include "zoom/font_ctrl.h"

namespace {

// Also true for a variable set to an empty string, since only presence is tested.
bool present(std::string_view name) { return env_get(std::string(name)).has_value(); }

std::string value_of(std::string_view name) { return env_get(std::string(name)).value_or(""); }

bool contains(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

// The VTE version as a number; an empty or unreadable value counts as 0,
// which is treated as too old to zoom.
long long vte_number(const std::string& v) {
    // Trims whitespace, then takes one optional sign followed by digits only: " 6003 " gives 6003,
    // while "+" alone or "60a" gives 0.
    size_t b = v.find_first_not_of(" \t\n\r\f\v");
    size_t e = v.find_last_not_of(" \t\n\r\f\v");
    if (b == std::string::npos) return 0;
    std::string s = v.substr(b, e - b + 1);
    bool negative = false;
    size_t i = 0;
    if (s[0] == '+' || s[0] == '-') negative = s[i++] == '-';
    if (i == s.size()) return 0;
    long long n = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return 0;
        // Accumulation stops once n reaches 10^12, so a very long digit string cannot overflow,
        // while the remaining characters are still checked as digits.
        if (n < 1000000000000LL) n = n * 10 + (s[i] - '0');
    }
    return negative ? -n : n;
}

}  // namespace

// The first matching rule wins, so the order sets priority: TERM=xterm-kitty is caught by the
// kitty test before the xterm prefix test.
std::pair<std::string, std::string> detect_terminal_kind() {
    const std::string kitty(TERM_KIND_KITTY), foot(TERM_KIND_FOOT), xterm(TERM_KIND_XTERM), none(TERM_KIND_NONE);
    if (present(ENV_KITTY_WINDOW_ID) || present(ENV_KITTY_PID)) return {kitty, "KITTY_WINDOW_ID/KITTY_PID env var"};
    if (present(ENV_FOOT_VERSION) || present(ENV_FOOT_SERVER_SOCKET)) return {foot, "FOOT_VERSION env var"};
    // A present VTE_VERSION settles the answer here. A value below 6000, including an unreadable
    // one, yields none without looking at TERM.
    if (present(ENV_VTE_VERSION)) {
        std::string v = value_of(ENV_VTE_VERSION);
        if (vte_number(v) >= 6000) return {foot, "VTE_VERSION=" + v + " (\u2265" "0.60, OSC 710)"};
        return {none, "VTE_VERSION=" + v + " (too old for OSC 710)"};
    }
    if (present(ENV_WEZTERM_UNIX_SOCKET) || present(ENV_WEZTERM_PANE))
        return {foot, "WEZTERM_UNIX_SOCKET/WEZTERM_PANE env var (OSC 710)"};

    std::string program = ascii_lower(value_of(ENV_TERM_PROGRAM));
    if (contains(program, "wezterm")) return {foot, "TERM_PROGRAM=" + program + " (OSC 710)"};
    if (contains(program, "iterm")) return {xterm, "TERM_PROGRAM=" + program + " (OSC 50 fallback)"};

    std::string term = ascii_lower(value_of(ENV_TERM));
    if (contains(term, "kitty")) return {kitty, "TERM=" + term};
    // Matches "foot" exactly or a "foot-" prefix, so a name such as "footx" does not match.
    if (term == "foot" || term.starts_with("foot-")) return {foot, "TERM=" + term};
    if (term.starts_with("xterm")) return {xterm, "TERM=" + term};

    // Shows TERM as set, not lowercased, or TEXT_UNSET when it is absent.
    std::string shown = env_get(std::string(ENV_TERM)).value_or(std::string(TEXT_UNSET));
    return {none, "TERM=" + shown + " \u2014 no supported terminal detected"};
}
