#include "platform/key_reader.h"

#include "tables/keycodes.h"

namespace {

// A lost terminal fails every read at once; a few failures in a row that no
// signal explains are enough to tell, and cost no noticeable time.
constexpr int MAX_FAILED_READS = 100;

}  // namespace

volatile std::sig_atomic_t resize_pending = 0;

KeyCode read_key(Screen& screen, const std::function<void()>& redraw_after_resize) {
    for (int failures = 0;;) {
        if (resize_pending) {
            resize_pending = 0;
            screen.update_size();
            if (!redraw_after_resize) return KEY_RESIZE;
            redraw_after_resize();
            continue;
        }
        KeyCode key = screen.getch();
        if (key == KEY_RESIZE) {
            // The terminal library noticed the resize itself and has applied it.
            if (!redraw_after_resize) return KEY_RESIZE;
            redraw_after_resize();
            continue;
        }
        if (key != -1) return key;
        switch (screen.read_status()) {
            case ReadStatus::Interrupted:
                continue;
            case ReadStatus::Failed:
                if (++failures >= MAX_FAILED_READS) throw TerminalLost{};
                continue;
            default:
                return -1;
        }
    }
}
