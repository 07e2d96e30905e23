// The few system calls the font controllers share, each with its test seam
// (zoom_overrides) honoured.
#pragma once

#include <string>

// A request on the controlling terminal, opened afresh and closed again;
// 0 on success, -1 on failure.
int tty_request(unsigned long request, void* arg);
// SIGWINCH to this process, so the main loop takes the new screen size.
void send_resize_signal();
// A directory, or a link to one.
bool is_directory(const std::string& path);
