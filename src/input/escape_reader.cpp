// Turns the bytes a terminal sends after ESC into one key code. Keypad
// translation is off, so this replaces the terminal library's own decoding.
#include "core/editor.h"
#include "platform/sys.h"

namespace {

constexpr size_t MAX_SEQ_BYTES = 24;
constexpr double FIRST_BYTE_WAIT = 0.02;
constexpr double POLL_SLEEP = 0.002;

// "[" digits (";1")? "u" with a printable ASCII code: the key typed as such.
KeyCode csi_u_character(const std::string& buf) {
    if (buf.size() < 3 || buf.front() != '[' || buf.back() != 'u') return 27;
    std::string body = buf.substr(1, buf.size() - 2);
    if (body.size() >= 2 && body.compare(body.size() - 2, 2, ";1") == 0) body.resize(body.size() - 2);
    if (body.empty()) return 27;
    long n = 0;
    for (char c : body) {
        if (c < '0' || c > '9') return 27;
        n = n * 10 + (c - '0');
        if (n > 126) return 27;  // no need to read further digits
    }
    return n >= 32 ? static_cast<KeyCode>(n) : 27;
}

}  // namespace

KeyCode Editor::_read_escape_seq() {
    stdscr->nodelay(true);
    std::string buf;
    // A signal (a resize, say) between the bytes of one key is not the end of
    // the key: the rest of it would be typed as text.
    auto next_byte = [&] {
        int ch;
        do ch = stdscr->getch();
        while (ch == -1 && stdscr->read_status() == ReadStatus::Interrupted);
        return ch;
    };
    while (buf.size() < MAX_SEQ_BYTES) {
        int ch = next_byte();
        if (ch == -1) {
            if (!buf.empty()) break;
            // A lone ESC and the start of a sequence look alike: give the
            // rest of a sequence a moment to arrive, polling a monotonic clock.
            double start = monotonic_seconds();
            while (ch == -1 && monotonic_seconds() - start < FIRST_BYTE_WAIT) {
                sleep_seconds(POLL_SLEEP);
                ch = next_byte();
            }
            if (ch == -1) break;
        }
        if (ch < 0 || ch > 255) continue;
        buf.push_back(static_cast<char>(ch));
        if (ESC_MAP.find(buf) != ESC_MAP.end()) break;
    }
    stdscr->nodelay(false);

    if (buf.empty()) return 27;
    auto it = ESC_MAP.find(buf);
    if (it != ESC_MAP.end()) return it->second;
    return csi_u_character(buf);
}
