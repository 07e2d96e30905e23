// Key codes: terminal bytes, the curses key constants the escape map yields,
// and the program's own codes above 65536 for keys curses has no name for.
#pragma once

#include <array>
#include <string>
#include <utility>

// The curses key constants (values of ncurses; keypad translation is off, so
// only the escape map produces them). Never include curses next to this file.
constexpr int KEY_DOWN = 0402;
constexpr int KEY_UP = 0403;
constexpr int KEY_LEFT = 0404;
constexpr int KEY_RIGHT = 0405;
constexpr int KEY_HOME = 0406;
constexpr int KEY_BACKSPACE = 0407;
constexpr int KEY_DC = 0512;
constexpr int KEY_IC = 0513;
constexpr int KEY_NPAGE = 0522;
constexpr int KEY_PPAGE = 0523;
constexpr int KEY_ENTER = 0527;
constexpr int KEY_END = 0550;
constexpr int KEY_RESIZE = 0632;

constexpr int KEY_CTRL_ALT_S = 65539;
constexpr int KEY_CTRL_ALT_F = 65540;
constexpr int KEY_CTRL_ALT_Z = 65541;
constexpr int KEY_CTRL_ALT_B = 65543;
constexpr int KEY_CTRL_ALT_E = 65544;
constexpr int KEY_CTRL_ALT_H = 65545;
constexpr int KEY_CTRL_ALT_O = 65546;
constexpr int KEY_CTRL_LEFT = 65547;
constexpr int KEY_CTRL_RIGHT = 65548;
constexpr int KEY_SHIFT_LEFT = 65549;
constexpr int KEY_SHIFT_RIGHT = 65550;
constexpr int KEY_CTRL_SHIFT_LEFT = 65551;
constexpr int KEY_CTRL_SHIFT_RIGHT = 65552;
constexpr int KEY_SHIFT_UP = 65555;
constexpr int KEY_SHIFT_DOWN = 65556;
constexpr int KEY_CTRL_ALT_RBRACKET = 65558;
constexpr int KEY_CTRL_ALT_BACKSLASH = 65559;
constexpr int KEY_CTRL_SPACE = 65587;

// F1..F19.
inline constexpr std::array<int, 19> FUNCTION_KEY_CODES = {
    65568, 65569, 65570, 65571, 65572, 65573, 65574, 65575, 65576, 65577,
    65578, 65579, 65580, 65581, 65582, 65583, 65584, 65585, 65586};

// Bytes after ESC that terminals send for F1..F19, with the F-key index:
// SS3 forms, then CSI tilde forms, then CSI u forms, each in F-key order.
// Constant data, so the escape map may be built from it during static start-up.
inline constexpr std::array<std::pair<const char*, int>, 42> FUNCTION_KEY_SEQUENCES = {{
    {"OP", 0}, {"OQ", 1}, {"OR", 2}, {"OS", 3},
    {"[11~", 0}, {"[12~", 1}, {"[13~", 2}, {"[14~", 3}, {"[15~", 4}, {"[17~", 5},
    {"[18~", 6}, {"[19~", 7}, {"[20~", 8}, {"[21~", 9}, {"[23~", 10}, {"[24~", 11},
    {"[25~", 12}, {"[26~", 13}, {"[28~", 14}, {"[29~", 15}, {"[31~", 16}, {"[32~", 17},
    {"[33~", 18},
    {"[57344u", 0}, {"[57345u", 1}, {"[57346u", 2}, {"[57347u", 3}, {"[57348u", 4},
    {"[57349u", 5}, {"[57350u", 6}, {"[57351u", 7}, {"[57352u", 8}, {"[57353u", 9},
    {"[57354u", 10}, {"[57355u", 11}, {"[57356u", 12}, {"[57357u", 13}, {"[57358u", 14},
    {"[57359u", 15}, {"[57360u", 16}, {"[57361u", 17}, {"[57362u", 18},
}};
