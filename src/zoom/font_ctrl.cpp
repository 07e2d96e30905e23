// Font size changes are not built yet: the controllers do nothing and say so.
#include "zoom/font_ctrl.h"

bool is_linux_console() { return false; }

TerminalFontCtrl::TerminalFontCtrl() = default;
std::string TerminalFontCtrl::debug_info() const { return "Font control: Not available yet"; }

ConsoleFontCtrl::ConsoleFontCtrl() = default;
std::string ConsoleFontCtrl::debug_info() const { return "Console font control: Not available yet"; }
