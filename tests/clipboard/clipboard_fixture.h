// An editor whose PATH holds only a folder of fake clipboard programs, with
// WAYLAND_DISPLAY and DISPLAY under the test's control and the internal
// clipboard empty at the start of each test.
#pragma once

#include "../core/editor_fixture.h"
#include "clipboard/transport.h"

#include <sys/stat.h>

#include <chrono>
#include <vector>

class ClipboardTest : public EditorTest {
public:
    void SetUp() override {
        EditorTest::SetUp();
        sys_overrides().env["PATH"] = bin.path();
        environment(std::nullopt, std::nullopt);
        Editor::_internal_clipboard.clear();
        Editor::_internal_clipboard_fmt.clear();
        Editor::_internal_clipboard_pbl.clear();
    }
    void TearDown() override {
        for (const char* name : {"PATH", "WAYLAND_DISPLAY", "DISPLAY"}) sys_overrides().env.erase(name);
        clipboard_limits() = ClipboardLimits{};
        EditorTest::TearDown();
    }

    // none: unset.
    void environment(std::optional<std::string> wayland, std::optional<std::string> display) {
        sys_overrides().env["WAYLAND_DISPLAY"] = std::move(wayland);
        sys_overrides().env["DISPLAY"] = std::move(display);
    }

    // A fake program that notes its name in the run log, then runs the body.
    void program(const std::string& name, const std::string& body) {
        std::string path = bin.write(name, "#!/bin/sh\necho " + name + " >>'" + log_path() + "'\n" + body + "\n");
        ::chmod(path.c_str(), 0755);
    }
    // Behaviours of the fakes.
    void saves_input(const std::string& name) { program(name, "cat >'" + work.file(name + ".in") + "'"); }
    void prints(const std::string& name, const std::string& bytes) {
        program(name, "cat '" + work.write(name + ".out", bytes) + "'");
    }
    // An X program both ways: saves what it is given, prints bytes when asked for output.
    void serves(const std::string& name, const std::string& bytes) {
        program(name, "case \"$*\" in *out*) cat '" + work.write(name + ".out", bytes) + "' ;; *) cat >'" +
                          work.file(name + ".in") + "' ;; esac");
    }
    void fails(const std::string& name) { program(name, "cat >/dev/null; exit 1"); }
    void hangs(const std::string& name) { program(name, "echo $$ >'" + work.file(name + ".pid") + "'; exec sleep 60"); }
    // Present and executable, but the system cannot start it.
    void cannot_start(const std::string& name) {
        std::string path = bin.write(name, "#!/nonexistent/interpreter\n");
        ::chmod(path.c_str(), 0755);
    }

    std::string input_of(const std::string& name) const { return TempDir::read(work.file(name + ".in")); }
    // The programs that ran, in order.
    std::vector<std::string> ran() const {
        std::vector<std::string> out;
        std::string log = TempDir::read(log_path()), line;
        for (char c : log) {
            if (c == '\n') {
                out.push_back(line);
                line.clear();
            } else {
                line += c;
            }
        }
        return out;
    }
    std::string log_path() const { return work.file("ran.log"); }

    // Sets the document: lines, then the spans of each line.
    void doc(std::initializer_list<const char*> text, std::vector<SpanList> spans = {}) {
        set_lines(text);
        if (!spans.empty()) ed->fmt_lines = std::move(spans);
    }
    void select(int ay, int ax, int cy, int cx) {
        ed->_sel_anchor = Pos{ay, ax};
        ed->cy = cy;
        ed->cx = cx;
    }
    std::vector<std::string> text() const {
        std::vector<std::string> out;
        for (const auto& l : ed->lines) out.push_back(utf8_encode(l));
        return out;
    }

    TempDir bin;
    TempDir work;
};

inline double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}
