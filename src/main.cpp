/*
 * Hands start_program the arguments and a factory for a curses screen.
 */
#include "core/entry.h"
#include "platform/curses_screen.h"

int main(int argc, char** argv) {
    return start_program(argc, argv, [] { return std::make_unique<CursesScreen>(); });
}
