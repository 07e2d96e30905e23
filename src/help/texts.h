// The fixed texts of the about and tutorial screens.
#pragma once

#include "core/types.h"

#include <vector>

extern const Text ABOUT_TITLE;
extern const std::vector<Text> ABOUT_LINES;
extern const Text TUTORIAL_TITLE;
extern const std::vector<Text> TUTORIAL_LINES;
