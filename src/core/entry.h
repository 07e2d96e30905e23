// Program entry: locale, command line, the screen wrapper, exit statuses.
#pragma once

#include "platform/screen.h"

#include <functional>
#include <memory>

// Makes the terminal screen (curses in the program, a fake in tests).
using ScreenFactory = std::function<std::unique_ptr<Screen>()>;

// Runs the program and returns the process's exit status.
int start_program(int argc, char** argv, const ScreenFactory& make_screen);
