// An editor on a fake screen, with a document given as UTF-8 lines and a
// temporary HOME.
#pragma once

#include "core/editor.h"
#include "support/fake_screen.h"
#include "platform/utf8.h"
#include "../support/plain_terminal.h"
#include "../support/temp_home.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Members are built in declaration order: the temporary HOME and the plain terminal first, then
// screen, then ed, which gets a pointer to screen.
struct EditorOnFakeScreen {
    TempHome home;
    PlainTerminal plain_terminal;
    // The default document is one empty line on a 24 by 80 screen.
    explicit EditorOnFakeScreen(std::vector<std::string> doc = {""}, int rows = 24, int cols = 80)
        : screen(rows, cols), ed(&screen, std::nullopt) {
        set_lines(doc);
    }
    void set_lines(const std::vector<std::string>& doc) {
        ed.lines.clear();
        for (const auto& l : doc) ed.lines.push_back(T(l));
        // Each line gets an empty span list, so fmt_lines stays the same size as lines; the map is
        // then invalidated for the new text.
        ed.fmt_lines.assign(ed.lines.size(), SpanList());
        ed._invalidate_map();
    }
    std::vector<std::string> doc() const {
        std::vector<std::string> out;
        for (const auto& l : ed.lines) out.push_back(utf8_encode(l));
        return out;
    }
    // The status message, as UTF-8.
    std::string msg() const { return utf8_encode(ed.message); }

    FakeScreen screen;
    Editor ed;
};
