// The bytes terminals send after ESC for the keys the editor understands.
#pragma once

#include "core/types.h"
#include "tables/keycodes.h"

#include <array>
#include <map>
#include <string>
#include <string_view>

struct EscEntry {
    std::string_view seq;  // bytes after ESC
    KeyCode code;
};

// The built-in entries. Modifier numbers: 2 Shift, 5 Ctrl, 6 Ctrl+Shift, 7 Ctrl+Alt.
inline constexpr std::array<EscEntry, 80> ESC_BUILTIN_ENTRIES = {{
    // Ctrl+Alt keys: Alt as an ESC prefix to the Ctrl byte, the CSI u form and
    // the 27 form, each with the lower- and the upper-case character code.
    {"\x13", KEY_CTRL_ALT_S}, {"[115;7u", KEY_CTRL_ALT_S}, {"[83;7u", KEY_CTRL_ALT_S},
    {"[27;7;115~", KEY_CTRL_ALT_S}, {"[27;7;83~", KEY_CTRL_ALT_S},
    {"\x06", KEY_CTRL_ALT_F}, {"[102;7u", KEY_CTRL_ALT_F}, {"[70;7u", KEY_CTRL_ALT_F},
    {"[27;7;102~", KEY_CTRL_ALT_F}, {"[27;7;70~", KEY_CTRL_ALT_F},
    {"\x1a", KEY_CTRL_ALT_Z}, {"[122;7u", KEY_CTRL_ALT_Z}, {"[90;7u", KEY_CTRL_ALT_Z},
    {"[27;7;122~", KEY_CTRL_ALT_Z}, {"[27;7;90~", KEY_CTRL_ALT_Z},
    {"\x1d", KEY_CTRL_ALT_RBRACKET}, {"[93;7u", KEY_CTRL_ALT_RBRACKET}, {"[27;7;93~", KEY_CTRL_ALT_RBRACKET},
    {"\x1c", KEY_CTRL_ALT_BACKSLASH}, {"[92;7u", KEY_CTRL_ALT_BACKSLASH}, {"[27;7;92~", KEY_CTRL_ALT_BACKSLASH},
    {"\x02", KEY_CTRL_ALT_B}, {"[98;7u", KEY_CTRL_ALT_B}, {"[66;7u", KEY_CTRL_ALT_B},
    {"[27;7;98~", KEY_CTRL_ALT_B}, {"[27;7;66~", KEY_CTRL_ALT_B},
    {"\x05", KEY_CTRL_ALT_E}, {"[101;7u", KEY_CTRL_ALT_E}, {"[69;7u", KEY_CTRL_ALT_E},
    {"[27;7;101~", KEY_CTRL_ALT_E}, {"[27;7;69~", KEY_CTRL_ALT_E},
    {"\x08", KEY_CTRL_ALT_H}, {"[104;7u", KEY_CTRL_ALT_H}, {"[72;7u", KEY_CTRL_ALT_H},
    {"[27;7;104~", KEY_CTRL_ALT_H}, {"[27;7;72~", KEY_CTRL_ALT_H},
    {"\x0f", KEY_CTRL_ALT_O}, {"[111;7u", KEY_CTRL_ALT_O}, {"[79;7u", KEY_CTRL_ALT_O},
    {"[27;7;111~", KEY_CTRL_ALT_O}, {"[27;7;79~", KEY_CTRL_ALT_O},
    // Navigation keys without modifiers.
    {"[A", KEY_UP}, {"OA", KEY_UP},
    {"[B", KEY_DOWN}, {"OB", KEY_DOWN},
    {"[C", KEY_RIGHT}, {"OC", KEY_RIGHT},
    {"[D", KEY_LEFT}, {"OD", KEY_LEFT},
    {"[H", KEY_HOME}, {"OH", KEY_HOME}, {"[1~", KEY_HOME},
    {"[F", KEY_END}, {"OF", KEY_END}, {"[4~", KEY_END},
    {"[5~", KEY_PPAGE},
    {"[6~", KEY_NPAGE},
    {"[3~", KEY_DC},
    // Modified arrows (rxvt sends "Od", "[d" and friends).
    {"[1;5D", KEY_CTRL_LEFT}, {"Od", KEY_CTRL_LEFT}, {"[27;5;68~", KEY_CTRL_LEFT},
    {"[1;5C", KEY_CTRL_RIGHT}, {"Oc", KEY_CTRL_RIGHT}, {"[27;5;67~", KEY_CTRL_RIGHT},
    {"[1;2D", KEY_SHIFT_LEFT}, {"[d", KEY_SHIFT_LEFT},
    {"[1;2C", KEY_SHIFT_RIGHT}, {"[c", KEY_SHIFT_RIGHT},
    {"[1;2A", KEY_SHIFT_UP}, {"[a", KEY_SHIFT_UP},
    {"[1;2B", KEY_SHIFT_DOWN}, {"[b", KEY_SHIFT_DOWN},
    {"[1;6D", KEY_CTRL_SHIFT_LEFT}, {"[27;6;68~", KEY_CTRL_SHIFT_LEFT},
    {"[68;6u", KEY_CTRL_SHIFT_LEFT}, {"[100;6u", KEY_CTRL_SHIFT_LEFT},
    {"[1;6C", KEY_CTRL_SHIFT_RIGHT}, {"[27;6;67~", KEY_CTRL_SHIFT_RIGHT},
    {"[67;6u", KEY_CTRL_SHIFT_RIGHT}, {"[99;6u", KEY_CTRL_SHIFT_RIGHT},
}};

// Start-up contents of the escape map: the built-in entries, then every
// function-key sequence mapped to its F-key code. Editor::ESC_MAP is made from it.
std::map<std::string, KeyCode> build_esc_map();
