// Typing into one very long line: time per keystroke (the edit, its undo
// record and the frame drawn for it), the memory the undo history holds, and
// the process's peak memory.
//   long_line_bench [MEGABYTES]   (default 10: a 10 MB single line)
#include "support/temp_dir.h"
#include "core/editor.h"
#include "support/fake_screen.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Bytes that malloc currently has handed out; the difference between two readings gives what the
// undo history holds.
size_t heap_in_use() { return mallinfo2().uordblks; }

// ru_maxrss is the process's highest resident size in kilobytes on Linux, so dividing by 1024
// gives megabytes.
double peak_mb() {
    struct rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_maxrss) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
    TempDir home;
    setenv("HOME", home.path().c_str(), 1);
    // A missing or non-numeric argument gives 0 megabytes, and with it an empty line and the
    // cursor at 0.
    const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 10;
    const size_t chars = megabytes * 1000 * 1000;

    FakeScreen screen(24, 80);
    Editor ed(&screen, std::nullopt);
    Text line;
    line.reserve(chars);
    const Text word = U"lorem ";
    while (line.size() + word.size() <= chars) line += word;
    line.resize(chars, U'x');
    ed.lines = {std::move(line)};
    ed.fmt_lines = {SpanList()};
    ed.cy = 0;
    ed.cx = static_cast<int>(chars / 2);
    ed._invalidate_map();
    screen.push_key('x');
    // The first pass builds the map and takes the 'x'. Its undo record is then cleared, so the
    // history measured below holds only the timed keys.
    ed._pass();  // the first frame builds the whole map
    ed._undo_stack.clear();
    std::printf("peak after the first frame: %.1f MB\n", peak_mb());
    malloc_trim(0);
    // The baseline is taken after the first frame, so the growth reported below excludes the map
    // and the text.
    const size_t base = heap_in_use();

    const int keys = 200;
    std::vector<double> ms;
    for (int k = 0; k < keys; ++k) {
        // Every sixth key is a space, so the typing forms words instead of one unbroken run of
        // letters.
        screen.push_key(k % 6 == 5 ? ' ' : 'a' + k % 26);
        auto t0 = Clock::now();
        // Each measured pass draws the previous key's frame and then edits, so the time covers
        // both a frame and an edit.
        ed._pass();  // draws the previous key's frame, then takes this key
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    const size_t with_history = heap_in_use();
    std::sort(ms.begin(), ms.end());
    std::printf("line: %zu characters; %d keystrokes in its middle\n", chars, keys);
    std::printf("keystroke and frame: median %.2f ms, p90 %.2f ms, max %.2f ms (budget 100 ms)\n", ms[ms.size() / 2],
                ms[ms.size() * 9 / 10], ms.back());
    std::printf("undo history: %zu records, heap growth %.3f MB (%.1f bytes a keystroke)\n", ed._undo_stack.size(),
                (static_cast<double>(with_history) - static_cast<double>(base)) / 1e6,
                (static_cast<double>(with_history) - static_cast<double>(base)) / keys);
    // Adds up the capacity of the old and new line texts in every undo record, in characters
    // rather than bytes. A record that copies the whole line would bring this near the line's
    // length.
    size_t held = 0;
    for (const UndoSnapshot& r : ed._undo_stack) {
        for (const Text& t : r.old_lines) held += t.capacity();
        for (const Text& t : r.new_lines) held += t.capacity();
    }
    std::printf("text the undo records hold: %zu characters in all\n", held);
    std::printf("peak resident memory: %.1f MB (budget 1024 MB)\n", peak_mb());

    auto t0 = Clock::now();
    while (!ed._undo_stack.empty()) ed.do_undo();
    std::printf("undoing all %d keystrokes: %.2f ms each\n", keys,
                std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / keys);
    return 0;
}
