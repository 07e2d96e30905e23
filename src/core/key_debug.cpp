/*
 * Shows each key the terminal sends as one line of its raw bytes, in hex, in decimal and as
 * printable ASCII. key_debug_loop turns off keypad translation and uses raw mode, so arrow and
 * function keys arrive as their own byte sequences. After an ESC it keeps reading with a short
 * timed wait to gather the rest of the sequence. key_debug_line builds each line from the three
 * formatters, and when the rows run out the screen is cleared and starts again under a one-line
 * header.
 */
#include "core/key_debug.h"

#include "platform/key_reader.h"
#include "platform/utf8.h"

#include <cstdio>

namespace {

constexpr int KEY_CTRL_C = 3;
constexpr int KEY_CTRL_D = 4;
constexpr int KEY_ESC = 27;

const char* const TITLE = "Key debug mode — press keys to see their byte sequences.";
const char* const HINT = "Press Ctrl+C or Ctrl+D to quit.";
const char* const PAGE_HEADER = "Key debug — Ctrl+C/D to quit:";

std::string join(const std::vector<std::string>& items, const std::string& sep) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += sep;
        out += items[i];
    }
    return out;
}

// Only byte values have a byte form; a resize or a failed read has none.
bool is_byte(int code) { return code >= 0 && code <= 255; }

// Lines already written stay as they are after a resize; the next line uses
// the new size.
int read_code(Screen* s) {
    for (;;) {
        // The callback redraws on a resize. Codes outside 0..255, such as a resize or a failed
        // read, are skipped and the read is tried again.
        int code = read_key(*s, [s] { s->refresh(); });
        if (is_byte(code)) return code;
    }
}

}  // namespace

std::vector<std::string> key_codes_hex(const std::vector<int>& codes) {
    std::vector<std::string> out;
    for (int c : codes) {
        char buf[16];
        // Two lower-case digits, zero-padded: 27 gives "1b" and 10 gives "0a".
        std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned>(c));
        out.push_back(buf);
    }
    return out;
}

std::vector<std::string> key_codes_decimal(const std::vector<int>& codes) {
    std::vector<std::string> out;
    for (int c : codes) out.push_back(std::to_string(c));
    return out;
}

std::vector<std::string> key_codes_text(const std::vector<int>& codes) {
    std::vector<std::string> out;
    // Only 32..126 show as themselves: 65 gives "A", while 27 and 200 give ".".
    for (int c : codes) out.push_back(c >= 32 && c <= 126 ? std::string(1, static_cast<char>(c)) : ".");
    return out;
}

std::string key_debug_line(const std::vector<int>& codes) {
    return "hex=[" + join(key_codes_hex(codes), " ") + "]  dec=[" + join(key_codes_decimal(codes), " ") +
           "]  str=[" + join(key_codes_text(codes), "") + "]";
}

void key_debug_loop(Screen* stdscr) {
    stdscr->start_color();
    stdscr->use_default_colors();
    stdscr->keypad(false);
    stdscr->raw();
    stdscr->clear();
    stdscr->addstr(0, 0, T(TITLE));
    stdscr->addstr(1, 0, T(HINT));
    stdscr->addstr(2, 0, Text(60, U'-'));
    int row = 3;

    for (;;) {
        int code = read_code(stdscr);
        if (code == KEY_CTRL_C || code == KEY_CTRL_D) return;
        std::vector<int> codes{code};
        if (code == KEY_ESC) {
            // Each getch now waits at most a tenth of a second, so -1 marks the end of the escape
            // sequence. Codes that are not bytes are left out.
            stdscr->halfdelay(1);
            for (;;) {
                int next = stdscr->getch();
                if (next == -1) break;
                if (is_byte(next)) codes.push_back(next);
            }
            // Back to plain raw mode, so the next key read blocks again.
            stdscr->raw();
        }
        std::string line = key_debug_line(codes);

        // The bottom row is never written. Once row reaches it, the page is cleared and lines
        // continue at row 1, under the header.
        if (row >= stdscr->rows() - 1) {
            stdscr->clear();
            stdscr->addstr(0, 0, T(PAGE_HEADER));
            row = 1;
        }
        int width = stdscr->cols() - 1;
        // The line is cut to cols-1 bytes; every character of it is ASCII, so bytes and columns
        // agree. With no width nothing is drawn, but the row still advances.
        if (width > 0) stdscr->addstr(row, 0, T(line.substr(0, static_cast<size_t>(width))));
        stdscr->refresh();
        ++row;
    }
}
