// While alive, the editor under test sees a plain terminal that it cannot
// zoom and that is not the Linux console: building an editor then writes no
// font sequence, runs no kitty tool and asks nothing of the real terminal.
#pragma once

#include "platform/sys.h"
#include "zoom/font_ctrl.h"

struct PlainTerminal {
    static constexpr const char* VARS[] = {"TERM",          "TERM_PROGRAM",        "VTE_VERSION",     "KITTY_WINDOW_ID",
                                           "KITTY_PID",     "FOOT_VERSION",        "FOOT_SERVER_SOCKET",
                                           "WEZTERM_PANE",  "WEZTERM_UNIX_SOCKET", "TMUX",            "DISPLAY",
                                           "WAYLAND_DISPLAY"};
    PlainTerminal() {
        for (const char* v : VARS) sys_overrides().env[v] = std::nullopt;
        sys_overrides().env["TERM"] = "dumb";
        zoom_overrides().tty_ioctl = [](unsigned long, void*) { return -1; };
    }
    ~PlainTerminal() {
        for (const char* v : VARS) sys_overrides().env.erase(v);
        zoom_overrides().tty_ioctl = nullptr;
    }
    PlainTerminal(const PlainTerminal&) = delete;
    PlainTerminal& operator=(const PlainTerminal&) = delete;
};
