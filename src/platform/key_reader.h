// The one blocking key read that every key loop uses.
//
// How a key loop reads its keys:
//
//     KeyCode key = read_key(*screen, [&] { draw_this_loop(); });
//
// read_key returns only real keys. A signal that interrupts the wait is not a
// key. A resize is applied to the screen and the drawing you pass is called
// again, so the loop redraws at the new size and keeps its state; pass no
// drawing only when the loop acts on KEY_RESIZE itself. A terminal that has
// gone away throws TerminalLost, which the program entry turns into "the
// terminal given back, a message on standard error, status 1".
// Never call Screen::getch for a blocking read in a loop of your own.
#pragma once

#include "core/types.h"
#include "platform/screen.h"

#include <csignal>
#include <functional>

// The terminal is gone (end of input, read errors that keep coming).
// Deliberately not a std::exception: no handler of ordinary errors (a save
// that reports "Save error: ...") may swallow it and go on reading.
struct TerminalLost {};
inline constexpr const char* TERMINAL_LOST_TEXT = "cannot read from the terminal";

// Set by the SIGWINCH handler; read_key takes it.
extern volatile std::sig_atomic_t resize_pending;

// Waits for one key (see above). With the screen left in no-delay mode it
// returns -1 when nothing is waiting, like getch.
KeyCode read_key(Screen& screen, const std::function<void()>& redraw_after_resize = {});
