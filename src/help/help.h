// The reference screens: the help screen, about and tutorial, and the
// character picker. What they show is built here apart from the screen, so
// that it can be checked on its own.
#pragma once

#include "core/types.h"
#include "tables/unicode_table.h"

#include <string>
#include <vector>

class Editor;

// The help screen for these names of the help key and the command key.
Text help_title(const Text& help_key, const Text& command_key);
std::vector<Text> help_lines(const Text& help_key, const Text& command_key);

// How the terminal of this kind enters a character by its hex code.
Text picker_hint(const std::string& kind);
// The rows the picker offers for a filter, in table order: those whose name,
// or else whose code, holds the filter (case-blind); a code only once.
std::vector<const UnicodeTableRow*> picker_matches(const std::vector<UnicodeTableRow>& table, const Text& filter);
