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

// Key-name values of "Ctrl+Alt+A".."Ctrl+Alt+Z": 65792 plus the letter's place.
constexpr int KEY_CTRL_ALT_LETTER_BASE = 65792;

// F1..F19.
constexpr std::array<int, 19> FUNCTION_KEY_CODES = {
    65568, 65569, 65570, 65571, 65572, 65573, 65574, 65575, 65576, 65577,
    65578, 65579, 65580, 65581, 65582, 65583, 65584, 65585, 65586};

// Bytes after ESC that terminals send for F1..F19, with the F-key index:
// SS3 forms, then CSI tilde forms, then CSI u forms, each in F-key order.
extern const std::array<std::pair<const char*, int>, 42> FUNCTION_KEY_SEQUENCES;
