// Reads the real curses key constants in a file of their own: their macros
// clash with the names in tables/keycodes.h.
#include <curses.h>

#include <map>
#include <string>

std::map<std::string, int> curses_key_values() {
    return {{"KEY_DOWN", KEY_DOWN},   {"KEY_UP", KEY_UP},       {"KEY_LEFT", KEY_LEFT},
            {"KEY_RIGHT", KEY_RIGHT}, {"KEY_HOME", KEY_HOME},   {"KEY_BACKSPACE", KEY_BACKSPACE},
            {"KEY_DC", KEY_DC},       {"KEY_IC", KEY_IC},       {"KEY_NPAGE", KEY_NPAGE},
            {"KEY_PPAGE", KEY_PPAGE}, {"KEY_ENTER", KEY_ENTER}, {"KEY_END", KEY_END},
            {"KEY_RESIZE", KEY_RESIZE}, {"KEY_MAX", KEY_MAX}};
}
