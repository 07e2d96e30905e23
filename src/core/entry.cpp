#include "core/entry.h"

#include <cstdio>

// Replaced by the full entry (locale, options, screen wrapper).
int start_program(int, char**, const ScreenFactory&) {
    std::fprintf(stderr, "inkwren: not built yet\n");
    return 1;
}
