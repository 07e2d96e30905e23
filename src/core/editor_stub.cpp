// Stand-in for the constructor and main loop until the core lands: holds an
// empty document and leaves at once. Delete this file when they are built.
#include "core/editor.h"
#include "zoom/font_ctrl.h"

Editor::Editor(Screen* screen, std::optional<std::string> path) : stdscr(screen), filepath(std::move(path)) {}

void Editor::run() { throw ExitRequest{}; }
