// Diagnostics of the configuration files: one line each on standard error,
// beginning "inkwren: ". While curses owns the terminal they would be drawn
// over or lost, so the program entry holds them back for that time and prints
// them once the terminal has been given back.
#pragma once

#include <string>

// Writes "inkwren: " + text + "\n" to standard error, or queues it while held.
void config_warning(const std::string& text);

// From now on queue the warnings (call before the screen is set up).
void hold_config_warnings();

// Prints the queued warnings in order and stops holding. Safe to call more
// than once, and when nothing was held.
void flush_config_warnings();
