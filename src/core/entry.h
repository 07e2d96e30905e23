// Program entry: locale, command line, the screen wrapper, exit statuses.
#pragma once

#include "platform/screen.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Makes the terminal screen (curses in the program, a fake in tests).
using ScreenFactory = std::function<std::unique_ptr<Screen>()>;

// Runs the program and returns the process's exit status.
int start_program(int argc, char** argv, const ScreenFactory& make_screen);

struct CommandLine {
    bool font_debug = false;
    bool key_debug = false;
    std::optional<std::string> path;  // the first argument, whatever it holds
};
CommandLine parse_command_line(const std::vector<std::string>& args);

// Selects the user's locale from the environment, then a UTF-8 fall-back when
// the user's encoding is not UTF-8. False (with the reason in error) only when
// the user's own locale cannot be selected.
bool select_locale(std::string& error);

// Gives the terminal library its ESC wait unless the user chose one.
void set_escdelay_default();

// Sets up the screen, runs fn on it and gives the terminal back however fn
// ends (return, error, leave request, signal), then passes the error on.
void run_in_screen(const ScreenFactory& make_screen, const std::function<void(Screen*)>& fn);

// Builds the editor on the screen and runs it until the exit command.
void run_editor(Screen* stdscr, const std::optional<std::string>& path);
