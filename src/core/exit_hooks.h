// What the exit command arranges for the end of the process. A seam, so that
// tests of the exit command never run an external program when they end.
#pragma once

struct ExitHooks {
    // Registers the hook that runs `clear` once the screen has been given back.
    void (*register_clear)();
};

ExitHooks& exit_hooks();
