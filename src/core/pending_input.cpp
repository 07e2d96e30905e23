// Stand-in until the escape-sequence reader lands: collects the bytes after
// an ESC without waiting and stops at the first known sequence.
#include "core/editor.h"

KeyCode Editor::_read_escape_seq() {
    std::string seq;
    stdscr->nodelay(true);
    KeyCode result = 27;
    while (seq.size() < 24) {
        int k = stdscr->getch();
        if (k == -1) break;
        if (k > 255) continue;
        seq.push_back(static_cast<char>(k));
        if (auto it = ESC_MAP.find(seq); it != ESC_MAP.end()) {
            result = it->second;
            break;
        }
    }
    stdscr->nodelay(false);
    return result;
}

std::vector<std::string> Editor::_patch_esc_map_from_terminfo() { return {}; }
