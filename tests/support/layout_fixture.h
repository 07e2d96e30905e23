// An editor on a FakeScreen with HOME in a temporary folder and an empty
// power-supply tree, for the layout and drawing tests.
#pragma once

#include "core/editor.h"
#include "support/fake_screen.h"
#include "platform/sys.h"
#include "platform/utf8.h"
#include "tables/constants.h"
#include "plain_terminal.h"
#include "temp_home.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct LayoutFixture {
    TempHome home;
    PlainTerminal plain_terminal;
    FakeScreen screen;
    std::unique_ptr<Editor> ed;

    explicit LayoutFixture(int rows = 24, int cols = 80) : screen(rows, cols) {
        std::filesystem::create_directories(power_root());
        sys_overrides().power_supply_root = power_root();
        ed = another_editor(screen);
    }
    ~LayoutFixture() { sys_overrides().power_supply_root.reset(); }

    std::string power_root() const { return home.file("power_supply"); }

    // A new editor as the fixture makes it, in the same home: the settings
    // files are there already, so it costs no disk writes. For tests that
    // compare against a freshly built editor many times.
    static std::unique_ptr<Editor> another_editor(FakeScreen& on) {
        auto e = std::make_unique<Editor>(&on, std::nullopt);
        e->_typewriter = false;
        e->_bar_state = 0;
        return e;
    }

    void set_lines(const std::vector<Text>& lines) {
        ed->lines = lines.empty() ? std::vector<Text>{Text()} : lines;
        ed->fmt_lines.assign(ed->lines.size(), SpanList());
        ed->pagebreak_lines.clear();
        ed->_folded_chapters.clear();
        ed->cx = ed->cy = ed->scroll_y = 0;
        ed->_invalidate_map();
    }
};
