// Terminal and console font controllers.
#pragma once

#include <string>

bool is_linux_console();

class TerminalFontCtrl {
public:
    TerminalFontCtrl();
    std::string debug_info() const;
    // Sends nothing yet; false: no request was made.
    bool set_size(int) { return false; }
    std::string kind() const { return "none"; }
};

class ConsoleFontCtrl {
public:
    ConsoleFontCtrl();
    std::string debug_info() const;
    // No fonts are looked for yet, so none is ever loaded.
    bool available() const { return false; }
    std::string _apply() { return "No fonts available"; }
    int _idx = 0;
};
