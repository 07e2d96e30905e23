// Limits on a run of a clipboard program. Tests make them small, so that
// reaching them never races the clock.
#pragma once

#include <cstddef>

struct ClipboardLimits {
    double timeout_seconds = 2.0;
    // A program can write gigabytes within its time-out; what it writes beyond
    // this is never taken in (as text it costs four bytes a character).
    size_t max_paste_bytes = size_t{64} << 20;
    // A paste program still writing at least this much per time-out period
    // goes on being read: its size, not a busy machine, decides.
    size_t still_writing_bytes = size_t{2} << 20;
};
ClipboardLimits& clipboard_limits();
