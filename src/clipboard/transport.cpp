// The desktop clipboard, reached only through its command-line programs.
//
// Each call looks at the environment afresh. A program that cannot be
// started, whatever the reason, is treated as not installed, and every run
// is bounded in time, so the editor never freezes on a clipboard program.
#include "core/editor.h"
#include "platform/process.h"
#include "platform/sys.h"
#include "platform/utf8.h"

#include <string>
#include <vector>

namespace {

constexpr double CLIPBOARD_TIMEOUT_SECONDS = 2.0;
// A program can write gigabytes within its time-out; what it writes beyond
// this is never taken in (as text it costs four bytes a character).
constexpr size_t CLIPBOARD_MAX_BYTES = size_t{64} << 20;

struct ClipboardProgram {
    const char* needs_env;  // nullptr: always a candidate
    std::vector<std::string> copy_argv;
    std::vector<std::string> paste_argv;
    // A failure of this program is the final answer of a copy.
    bool copy_failure_is_final;
};

const std::vector<ClipboardProgram>& programs() {
    static const std::vector<ClipboardProgram> list = {
        {"WAYLAND_DISPLAY", {"wl-copy"}, {"wl-paste", "--no-newline"}, true},
        {"DISPLAY", {"xclip", "-selection", "clipboard"}, {"xclip", "-selection", "clipboard", "-out"}, false},
        {"DISPLAY", {"xsel", "--clipboard", "--input"}, {"xsel", "--clipboard", "--output"}, false},
        {nullptr, {"pbcopy"}, {"pbpaste"}, true},
    };
    return list;
}

// A variable set to the empty text counts as unset.
bool applies(const ClipboardProgram& p) {
    if (p.needs_env == nullptr) return true;
    auto value = env_get(p.needs_env);
    return value && !value->empty();
}

bool succeeded(const ProcessResult& r) { return r.started && !r.timed_out && r.exit_status == 0; }

}  // namespace

bool Editor::_clipboard_copy(const Text& text) {
    ProcessOptions options;
    options.stdin_data = utf8_encode(text);
    // Anything it prints would land on the editor's screen.
    options.discard_stdout = true;
    options.discard_stderr = true;
    options.timeout_seconds = CLIPBOARD_TIMEOUT_SECONDS;
    for (const auto& program : programs()) {
        if (!applies(program)) continue;
        ProcessResult r = run_process(program.copy_argv, options);
        if (!r.started) continue;
        if (succeeded(r)) return true;
        if (program.copy_failure_is_final) return false;
    }
    return false;
}

std::optional<Text> Editor::_clipboard_paste(bool* too_large) {
    if (too_large) *too_large = false;
    ProcessOptions options;
    options.stdin_data = std::string();  // an input at its end at once, never the terminal's keys
    options.capture_stdout = true;
    options.discard_stderr = true;  // never read: it must not hold memory or end the program
    options.timeout_seconds = CLIPBOARD_TIMEOUT_SECONDS;
    options.max_output_bytes = CLIPBOARD_MAX_BYTES;
    for (const auto& program : programs()) {
        if (!applies(program)) continue;
        ProcessResult r = run_process(program.paste_argv, options);
        // The clipboard is there but too big: the answer, not a reason to
        // ask the next program (which would serve the same clipboard).
        if (r.output_overflow && r.out.size() > CLIPBOARD_MAX_BYTES) {
            if (too_large) *too_large = true;
            return std::nullopt;
        }
        if (succeeded(r)) return utf8_decode_replace(r.out);
    }
    return std::nullopt;
}
