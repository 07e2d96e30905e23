#include "tables/esc_map.h"

#include "core/editor.h"

std::map<std::string, KeyCode> build_esc_map() {
    std::map<std::string, KeyCode> map;
    for (const auto& e : ESC_BUILTIN_ENTRIES) map[std::string(e.seq)] = e.code;
    for (const auto& [seq, idx] : FUNCTION_KEY_SEQUENCES) map[seq] = FUNCTION_KEY_CODES[idx];
    return map;
}

// Built only from constant data, so it is complete before anything can read it.
std::map<std::string, KeyCode> Editor::ESC_MAP = build_esc_map();
