// Modified-arrow sequences from the terminal's terminfo entry, added to the
// escape map when the main loop starts. Best effort: any failure adds nothing.
#include "input/terminfo.h"

#include "core/editor.h"
#include "input/config_text.h"
#include "platform/process.h"
#include "platform/sys.h"
#include "tables/keycodes.h"

#include <array>
#include <cstdio>
#include <utility>

// Walks the notation left to right: a backslash makes the next character an escape, a caret turns
// the next character into a control character, and any other byte is copied as it is. A lone
// backslash or caret at the very end is dropped.
std::string decode_terminfo_string(std::string_view s) {
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '\\') {
            if (i + 1 >= s.size()) break;
            unsigned char e = static_cast<unsigned char>(s[i + 1]);
            i += 2;
            switch (e) {
                case 'E': case 'e': out += '\x1b'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 's': out += ' '; break;
                default:
                    // An octal escape takes at most three digits in all. For example, "\033" gives
                    // 0*64 + 3*8 + 3 = 27, which is ESC.
                    if (e >= '0' && e <= '7') {
                        unsigned v = e - '0';
                        for (int k = 0; k < 2 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++k, ++i) {
                            v = v * 8 + (s[i] - '0');
                        }
                        // The value is reduced modulo 256 so that it fits in one byte: "\777" is
                        // 511, which becomes 255.
                        out += static_cast<char>(v % 256);
                    } else {
                        // \\ \^ \, and anything else (8 and 9 are no octal digits): the character itself.
                        out += static_cast<char>(e);
                    }
            }
        } else if (c == '^') {
            if (i + 1 >= s.size()) break;
            // Keeps the low five bits of the next character: '[' is 0x5B, and 0x5B & 31 is 0x1B
            // (ESC).
            out += static_cast<char>(static_cast<unsigned char>(s[i + 1]) & 31);
            i += 2;
        } else {
            out += static_cast<char>(c);
            ++i;
        }
    }
    return out;
}

// Returns an empty map whenever TERM is unset or unusable, or when infocmp throws, fails to start,
// runs past its two-second limit or exits with a non-zero status.
std::map<std::string, std::string> Editor::_parse_terminfo_sequences() {
    std::map<std::string, std::string> caps;
    auto term = env_get("TERM");
    // A name starting with "-" would be taken as an option; no terminal is named so.
    if (!term || term->empty() || (*term)[0] == '-') return caps;

    ProcessOptions opts;
    opts.capture_stdout = true;
    opts.discard_stderr = true;
    opts.timeout_seconds = 2;
    ProcessResult r;
    try {
        // "-1" prints one capability per line and "-x" includes the extended ones, such as kLFT5.
        r = run_process({"infocmp", "-1", "-x", *term}, opts);
    } catch (...) {
        return caps;
    }
    if (!r.started || r.timed_out || r.exit_status != 0) return caps;

    size_t pos = 0;
    const std::string& out = r.out;
    while (pos < out.size()) {
        size_t nl = out.find('\n', pos);
        if (nl == std::string::npos) nl = out.size();
        std::string line = config_strip(std::string_view(out).substr(pos, nl - pos));
        pos = nl + 1;
        while (!line.empty() && line.back() == ',') line.pop_back();
        size_t eq = line.find('=');
        // Lines without '=' are skipped; these include boolean and numeric capabilities and the
        // terminal's name line.
        if (eq == std::string::npos) continue;
        std::string name = config_strip(std::string_view(line).substr(0, eq));
        std::string value = config_strip(std::string_view(line).substr(eq + 1));
        // Parameterized strings would need "%" expansion before they could be compared with input,
        // so they are skipped.
        if (value.find('%') != std::string::npos) continue;
        std::string bytes = decode_terminfo_string(value);
        if (bytes.empty() || bytes[0] != '\x1b') continue;
        // Keeps only sequences that begin with ESC and stores them without it, so "\E[1;2D" is
        // stored as "[1;2D".
        caps[name] = bytes.substr(1);
    }
    return caps;
}

namespace {

std::string printable_sequence(const std::string& seq) {
    std::string out;
    char buf[8];
    for (unsigned char c : seq) {
        // A backslash is escaped too, so that "\x" in the report always means a hex byte.
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        }
    }
    return out;
}

}  // namespace

std::vector<std::string> Editor::_patch_esc_map_from_terminfo() {
    static const std::array<std::pair<const char*, KeyCode>, 8> CAPS = {{
        {"kLFT", KEY_SHIFT_LEFT}, {"kRIT", KEY_SHIFT_RIGHT},
        {"kUP", KEY_SHIFT_UP}, {"kDN", KEY_SHIFT_DOWN},
        {"kLFT5", KEY_CTRL_LEFT}, {"kRIT5", KEY_CTRL_RIGHT},
        {"kLFT6", KEY_CTRL_SHIFT_LEFT}, {"kRIT6", KEY_CTRL_SHIFT_RIGHT},
    }};
    std::vector<std::string> report;
    auto caps = _parse_terminfo_sequences();
    for (const auto& [name, code] : CAPS) {
        auto it = caps.find(name);
        if (it == caps.end() || it->second.empty()) continue;
        // A sequence that ESC_MAP already has keeps its existing key, and only new sequences are
        // added. Each addition is reported as name=sequence→code.
        if (ESC_MAP.find(it->second) != ESC_MAP.end()) continue;
        ESC_MAP.emplace(it->second, code);
        char hex[16];
        // Sixteen bytes are enough for "0x", eight hex digits and the terminating NUL.
        std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(code));
        report.push_back(std::string(name) + "=" + printable_sequence(it->second) + "\u2192" + hex);
    }
    return report;
}
