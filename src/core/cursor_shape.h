// The cursor shape the editor asks for, from the cursor settings.
#pragma once

#include <string>

// Parameter of the terminal's cursor-shape sequence (ESC [ n SP q): 1/2 block,
// 3/4 underline, 5/6 bar, the odd value blinking; unknown shapes are a block.
int cursor_decscusr(const std::string& shape_lower, bool blink);

// The Linux console's cursor code: 6 a block, 2 an underline or a bar, plus
// 16 (a steady software cursor) when it should not blink.
int console_cursor_code(const std::string& shape_lower, bool blink);
