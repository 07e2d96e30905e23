// A raw key display for finding out what a terminal sends.
#pragma once

#include "platform/screen.h"

#include <string>
#include <vector>

// One text item per code: two lower-case hex digits, decimal, or the
// printable ASCII character ("." for anything else).
std::vector<std::string> key_codes_hex(const std::vector<int>& codes);
std::vector<std::string> key_codes_decimal(const std::vector<int>& codes);
std::vector<std::string> key_codes_text(const std::vector<int>& codes);

// "hex=[..]  dec=[..]  str=[..]" for the codes of one key.
std::string key_debug_line(const std::vector<int>& codes);

// Shows one line per key until Ctrl+C or Ctrl+D.
void key_debug_loop(Screen* stdscr);
