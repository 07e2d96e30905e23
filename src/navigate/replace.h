// The text rebuild of replace-all, one line at a time.
#pragma once

#include "core/types.h"

#include <utility>

// The line with every non-overlapping occurrence of `find` replaced by
// `repl`, and its spans: the untouched characters keep their format (the OR
// of every span over them), the inserted ones have none.
std::pair<Text, SpanList> replace_in_line(const Text& line, const SpanList& spans, const Text& find,
                                          const Text& repl);
