// An editor on a FakeScreen, with HOME in a temporary folder, the terminal
// writer captured and no end-of-process hook registered.
#pragma once

#include "../support/plain_terminal.h"
#include "../support/temp_home.h"
#include "core/editor.h"
#include "core/exit_hooks.h"
#include "support/fake_screen.h"
#include "platform/sys.h"
#include "platform/utf8.h"
#include "tables/constants.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

inline std::string& tty_log() {
    static std::string log;
    return log;
}

// A clock that moves only when the code sleeps, so waits cost no time.
inline double& fake_now() {
    static double t = 1000.0;
    return t;
}

inline int& clear_hook_registrations() {
    static int n = 0;
    return n;
}

class EditorTest : public ::testing::Test {
public:
    PlainTerminal plain_terminal;
    void SetUp() override {
        tty_log().clear();
        sys_overrides().tty_writer = [](const std::string& bytes) {
            tty_log() += bytes;
            return true;
        };
        sys_overrides().clock = [] { return fake_now(); };
        sys_overrides().sleep = [](double s) { fake_now() += s; };
        clear_hook_registrations() = 0;
        saved_hook_ = exit_hooks().register_clear;
        exit_hooks().register_clear = [] { ++clear_hook_registrations(); };
    }

    void TearDown() override {
        ed.reset();
        exit_hooks().register_clear = saved_hook_;
        sys_overrides().tty_writer = nullptr;
        sys_overrides().clock = nullptr;
        sys_overrides().sleep = nullptr;
    }

    Editor& make(std::optional<std::string> path = std::nullopt) {
        // Keys a previous case left unread do not leak into the next one.
        screen.nodelay(true);
        while (screen.getch() != -1) {
        }
        screen.nodelay(false);
        ed = std::make_unique<Editor>(&screen, std::move(path));
        return *ed;
    }

    // Sets the document to these lines, the cursor at (0, 0).
    void set_lines(std::initializer_list<const char*> text) {
        ed->lines.clear();
        ed->fmt_lines.clear();
        for (const char* l : text) {
            ed->lines.push_back(T(l));
            ed->fmt_lines.emplace_back();
        }
        ed->cy = ed->cx = 0;
        ed->_invalidate_map();
    }

    // ESC with nothing after it for longer than the decoder waits.
    void push_lone_esc() {
        screen.push_key(27);
        for (int i = 0; i < 40; ++i) screen.push_key(-1);
    }

    std::string line(int i) const { return utf8_encode(ed->lines.at(i)); }
    std::string msg() const { return utf8_encode(ed->message); }

    // Runs passes until the scripted keys are used up.
    void run_keys() {
        try {
            for (;;) ed->_pass();
        } catch (const FakeScreenOutOfKeys&) {
        }
    }

    TempHome home;
    FakeScreen screen{24, 80};
    std::unique_ptr<Editor> ed;

private:
    void (*saved_hook_)() = nullptr;
};
