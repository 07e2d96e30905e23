// The desktop clipboard, reached only through its command-line programs.
//
// Each call looks at the environment afresh. A program that cannot be
// started, whatever the reason, is treated as not installed, and every run
// is bounded in time, so the editor never freezes on a clipboard program.
#include "clipboard/transport.h"

#include "core/editor.h"
#include "platform/process.h"
#include "platform/sys.h"
#include "platform/utf8.h"

#include <string>
#include <vector>

namespace {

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

// Every clipboard program: bounded in time, and in a session of its own
// without the terminal, so nothing it leaves behind can read the keys.
ProcessOptions clipboard_run() {
    ProcessOptions options;
    options.timeout_seconds = clipboard_limits().timeout_seconds;
    options.new_session = true;
    return options;
}

}  // namespace

ClipboardLimits& clipboard_limits() {
    static ClipboardLimits limits;
    return limits;
}

bool Editor::_clipboard_copy(const Text& text) {
    ProcessOptions options = clipboard_run();
    options.stdin_data = utf8_encode(text);
    // Anything it prints would land on the editor's screen.
    options.discard_stdout = true;
    options.discard_stderr = true;
    for (const auto& program : programs()) {
        if (!applies(program)) continue;
        ProcessResult r = run_process(program.copy_argv, options);
        if (!r.started) continue;
        if (succeeded(r)) return true;
        if (program.copy_failure_is_final) return false;
    }
    return false;
}

std::optional<Text> Editor::_clipboard_paste(PasteRefusal* refusal) {
    if (refusal) *refusal = PasteRefusal::none;
    const ClipboardLimits& limits = clipboard_limits();
    ProcessOptions options = clipboard_run();
    options.stdin_data = std::string();  // an input at its end at once, never the terminal's keys
    options.capture_stdout = true;
    options.discard_stderr = true;  // never read: it must not hold memory or end the program
    options.max_output_bytes = limits.max_paste_bytes;
    options.still_writing_bytes = limits.still_writing_bytes;
    for (const auto& program : programs()) {
        if (!applies(program)) continue;
        ProcessResult r = run_process(program.paste_argv, options);
        // The clipboard is there but cannot be taken whole: the answer, not a
        // reason to ask the next program (which would serve the same clipboard).
        PasteRefusal why = PasteRefusal::none;
        if (r.output_overflow && r.out.size() > limits.max_paste_bytes) why = PasteRefusal::too_large;
        else if (r.timed_out && !r.out.empty()) why = PasteRefusal::too_slow;
        if (why != PasteRefusal::none) {
            if (refusal) *refusal = why;
            return std::nullopt;
        }
        if (succeeded(r)) return utf8_decode_replace(r.out);
    }
    return std::nullopt;
}
