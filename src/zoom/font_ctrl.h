// Terminal and console font controllers.
#pragma once

#include <string>

bool is_linux_console();

class TerminalFontCtrl {
public:
    TerminalFontCtrl();
    std::string debug_info() const;
};

class ConsoleFontCtrl {
public:
    ConsoleFontCtrl();
    std::string debug_info() const;
    int _idx = 0;
};
