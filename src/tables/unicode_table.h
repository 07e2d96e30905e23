// One row of the character reference: the character, its code point as four
// upper-case hex digits, and an English name. The rows are Editor::UNICODE_TABLE.
#pragma once

#include "core/types.h"

struct UnicodeTableRow {
    Text character;
    Text code;
    Text name;
};
