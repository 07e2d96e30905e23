/*
 * Runs the zoom commands through a full Editor on a fake screen and checks what reaches the
 * terminal, the status message and the settings file. It covers xterm (plain and in tmux), size
 * limits, a terminal that cannot zoom, kitty, restoring the start size on exit, settings that
 * cannot be rewritten, and the Linux console path with PSF fonts, setfont and kernel font
 * requests. Each test usually builds the editor with make(), calls _finish_start_up to apply the
 * start size, runs commands, then ends through exit_editor.
 */
#include "zoom_fixture.h"

#include "core/editor.h"
#include "core/exit_hooks.h"
#include "support/fake_screen.h"
#include "platform/utf8.h"

#include <memory>

namespace {

// The xterm request for 14pt, the size used when no other size is saved.
const std::string XTERM_14 = "\x1b]50;font=*-14\x1b\\";

}  // namespace

// Swaps the exit hook's register_clear for a no-op for the whole test. TearDown destroys the
// editor before restoring the hook, so the destructor still sees the no-op.
class ZoomEditorTest : public ZoomTest {
protected:
    void SetUp() override {
        ZoomTest::SetUp();
        saved_hook_ = exit_hooks().register_clear;
        exit_hooks().register_clear = [] {};
    }
    void TearDown() override {
        ed.reset();
        exit_hooks().register_clear = saved_hook_;
        ZoomTest::TearDown();
    }
    // Assigning ed destroys any earlier editor first, so a second make() runs its destructor.
    Editor& make() {
        ed = std::make_unique<Editor>(&screen, std::nullopt);
        return *ed;
    }
    std::string msg() const { return utf8_encode(ed->message); }
    // Looks for the exact "font_size: N" line in the settings file.
    bool saved_size(int size) const {
        return settings_text().find("font_size: " + std::to_string(size) + "\n") != std::string::npos;
    }
    // Exit goes through the thrown ExitRequest, so the test can check the bytes and logs written
    // on the way out.
    void exit_editor() {
        EXPECT_THROW(ed->do_exit(), ExitRequest);
    }

    FakeScreen screen{24, 80};
    std::unique_ptr<Editor> ed;
    void (*saved_hook_)() = nullptr;
};

// Zoom steps are 2pt (14 to 16, then two steps down to 12), each step is saved, and reset goes
// back to 14.
TEST_F(ZoomEditorTest, XtermZoomSendsSavesAndReports) {
    set_env("TERM", "xterm-256color");
    Editor& e = make();
    // The saved (here: default) size is applied after the first frame.
    EXPECT_EQ(world().tty, "");
    // No font request is sent until the start-up finishes after the first frame.
    e._finish_start_up();
    EXPECT_EQ(world().tty, XTERM_14);
    EXPECT_EQ(world().resize_signals, 1);
    world().tty.clear();

    e.font_increase();
    EXPECT_EQ(msg(), "Zoom: 16pt");
    EXPECT_EQ(world().tty, "\x1b]50;font=*-16\x1b\\");
    EXPECT_TRUE(saved_size(16));
    e.font_decrease();
    e.font_decrease();
    EXPECT_EQ(msg(), "Zoom: 12pt");
    EXPECT_TRUE(saved_size(12));
    e.font_reset();
    EXPECT_EQ(msg(), "Zoom reset to 14pt");
    EXPECT_TRUE(saved_size(14));
    EXPECT_EQ(screen.pending_keys(), 0u);

    // Inside tmux the same request goes through tmux.
    set_env("TMUX", "/tmp/tmux-0/default,9,0");
    world().tty.clear();
    Editor& t = make();
    t._finish_start_up();
    t.font_increase();
    EXPECT_EQ(world().tty, tmux_passthrough(XTERM_14) + tmux_passthrough("\x1b]50;font=*-16\x1b\\"));
}

// Zoom stays within 8..72. A step that would cross a limit changes nothing and sends nothing. A
// saved 100 stays 100 when zooming in. Zooming out from it sets 98 but sends the clamped 72.
// make() is called without finishing start-up, so only step bytes appear.
TEST_F(ZoomEditorTest, LimitsAndSavedSizesOutOfRange) {
    set_env("TERM", "xterm");
    struct Case {
        int saved;
        int steps;  // +1 zoom in, -1 zoom out
        std::vector<std::string> messages;
        int final_size;
        std::string last_bytes;  // sent by the last step; empty: nothing
    } cases[] = {
        {71, 2, {"Zoom: 72pt", "Already at maximum zoom (72pt)"}, 72, ""},
        {9, -2, {"Zoom: 8pt", "Already at minimum zoom (8pt)"}, 8, ""},
        {100, 1, {"Already at maximum zoom (72pt)"}, 100, ""},
        {100, -1, {"Zoom: 98pt"}, 98, "\x1b]50;font=*-72\x1b\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        write_settings("font_size: " + std::to_string(c.saved) + "\n");
        Editor& e = make();
        // steps holds direction and count together; n is its absolute value.
        int n = c.steps < 0 ? -c.steps : c.steps;
        for (int i = 0; i < n; ++i) {
            world().tty.clear();
            if (c.steps > 0) e.font_increase();
            else e.font_decrease();
            EXPECT_EQ(msg(), c.messages[i]);
        }
        EXPECT_EQ(world().tty, c.last_bytes);
        EXPECT_EQ(e.font_size, c.final_size);
        EXPECT_TRUE(saved_size(c.final_size));
    }
}

// When foot is detected, every command draws a notice naming foot's own key and waits for one key
// (the pushed 'x'). The size is still tracked in 2pt steps and shown in the status line, but the
// settings file never changes, and on exit only the cursor-shape bytes go out.
TEST_F(ZoomEditorTest, TerminalThatCannotZoomShowsTheNoticeAndSavesNothing) {
    set_env("FOOT_VERSION", "1.16");
    write_settings("font_size: 14\n");
    Editor& e = make();
    const std::string before = settings_text();
    struct Step {
        void (Editor::*cmd)();
        const char* notice;
        int size;
    } steps[] = {
        {&Editor::font_increase, "Zoom not available \u2014 use Ctrl+= in foot", 16},
        {&Editor::font_increase, "Zoom not available \u2014 use Ctrl+= in foot", 18},
        {&Editor::font_increase, "Zoom not available \u2014 use Ctrl+= in foot", 20},
        {&Editor::font_decrease, "Zoom not available \u2014 use Ctrl+- in foot", 18},
        {&Editor::font_reset, "Zoom not available \u2014 use Ctrl+0 in foot", 14},
    };
    for (const auto& s : steps) {
        screen.push_key('x');
        (e.*s.cmd)();
        EXPECT_NE(screen.dump().find(s.notice), std::string::npos) << screen.dump();
        EXPECT_EQ(screen.pending_keys(), 0u);
        EXPECT_EQ(msg(), "");
        EXPECT_EQ(e.font_size, s.size);
        // At 20pt the drawn screen shows the zoom on the top row and the kind on the last row (row
        // 23 of 24).
        if (s.size == 20) {
            e.draw();
            EXPECT_NE(screen.row(0).find("zoom 20pt"), std::string::npos) << screen.row(0);
            EXPECT_NE(screen.row(23).find("[foot]"), std::string::npos) << screen.row(23);
        }
    }
    EXPECT_EQ(settings_text(), before);
    exit_editor();
    EXPECT_EQ(world().tty, "\x1b[0 q");  // only the cursor shape: no font request
}

// kitty gets the start size (20), then 22; both reset and exit ask for 0, its own default.
TEST_F(ZoomEditorTest, KittyResetAndExitAskForItsOwnDefault) {
    set_env("KITTY_WINDOW_ID", "3");
    fake_program("kitten", "exit 0");
    write_settings("font_size: 20\n");
    Editor& e = make();
    e._finish_start_up();
    e.font_increase();
    EXPECT_EQ(msg(), "Zoom: 22pt");
    e.font_reset();
    EXPECT_EQ(msg(), "Zoom reset to 14pt");
    EXPECT_TRUE(saved_size(14));
    exit_editor();
    EXPECT_EQ(program_log("kitten"),
              "@ set-font-size -- 20\n@ set-font-size -- 22\n@ set-font-size -- 0\n@ set-font-size -- 0\n");
}

// On exit xterm is sent the size the editor started with (18, not the zoomed 20), before the
// cursor shape. The resize signal is sent once.
TEST_F(ZoomEditorTest, XtermExitPutsTheStartSizeBack) {
    set_env("TERM", "xterm");
    write_settings("font_size: 18\n");
    Editor& e = make();
    e.font_increase();
    world().tty.clear();
    world().resize_signals = 0;
    exit_editor();
    EXPECT_EQ(world().tty, "\x1b]50;font=*-18\x1b\\\x1b[0 q");
    EXPECT_EQ(world().resize_signals, 1);

    // Also when nothing was zoomed.
    world().tty.clear();
    // The new editor starts from the 20 saved by the zoom above, so exit sends 20 even though
    // nothing was zoomed.
    make();
    world().tty.clear();
    exit_editor();
    EXPECT_EQ(world().tty, "\x1b]50;font=*-20\x1b\\\x1b[0 q");  // 20 was saved by the zoom above
}

// The invalid byte stops the settings from being read in full. Zoom still works, but the file is
// left byte for byte as it was.
TEST_F(ZoomEditorTest, ZoomDoesNotWriteBackASettingsFileReadInPart) {
    set_env("TERM", "xterm");
    const std::string text = "font_size: 14\nbad: \xFF\nkeep_me: yes\n";
    write_settings(text);
    Editor& e = make();
    e.font_increase();
    EXPECT_EQ(msg(), "Zoom: 16pt");
    EXPECT_EQ(settings_text(), text);
}

// A zero answer to the KDGETMODE request makes the editor take the console path, with no terminal
// controller and a pt size of 0. The four fonts are indexed in order, and the start-up font c sits
// at index 2. Messages read position/count, name and width x height.
TEST_F(ZoomEditorTest, ConsoleStartZoomAndRestore) {
    ioctl_log().getmode_result = 0;  // the terminal answers as a console
    fake_program("setfont", "exit 0");
    fonts.write("a.psf", psf1(8));
    fonts.write("b.psf", psf1(14));
    fonts.write("c.psf", psf1(16));
    fonts.write("d.psf", psf1(20));
    Editor& e = make();
    ASSERT_TRUE(e._on_console);
    EXPECT_EQ(e.font_ctrl, nullptr);
    EXPECT_EQ(e.font_size, 0);
    EXPECT_EQ(e._startup_console_font_idx, 2);
    // The start-up font is loaded and remembered once the first frame is drawn.
    EXPECT_EQ(program_log("setfont"), "");
    e._finish_start_up();
    EXPECT_EQ(program_log("setfont"), fonts.file("c.psf") + "\n");
    EXPECT_NE(settings_text().find("console_font: c"), std::string::npos);

    e.font_increase();
    EXPECT_EQ(msg(), "Zoom 4/4: d (8x20)");
    e.draw();
    EXPECT_NE(screen.row(0).find("zoom 8x20"), std::string::npos) << screen.row(0);
    e.font_increase();
    EXPECT_EQ(msg(), "Already at largest font (8x20)");
    e.font_reset();
    EXPECT_EQ(msg(), "Zoom 3/4: c (8x16)");
    e.font_decrease();
    EXPECT_EQ(msg(), "Zoom 2/4: b (8x14)");

    exit_editor();
    // Replayed: c at start, d, c on reset, b, then c again on exit, so the log ends in b then c.
    // No KDFONTOP request is made while setfont succeeds.
    EXPECT_TRUE(program_log("setfont").ends_with(fonts.file("b.psf") + "\n" + fonts.file("c.psf") + "\n"));
    // The position and the remembered font stay those of the last zoom.
    EXPECT_EQ(e.console_font_ctrl->_idx, 1);
    EXPECT_NE(settings_text().find("console_font: b"), std::string::npos);
    EXPECT_TRUE(ioctl_log().requests == std::vector<unsigned long>{KDGETMODE});
}

// setfont fails throughout, yet the zoom message still appears. On exit the start font (b, 16 rows
// high) is loaded through a KDFONTOP request instead.
TEST_F(ZoomEditorTest, ConsoleRestoreFallsBackToTheKernel) {
    ioctl_log().getmode_result = 0;
    fake_program("setfont", "exit 1");
    fonts.write("a.psf", psf1(8));
    fonts.write("b.psf", psf1(16));
    Editor& e = make();
    e.font_decrease();
    EXPECT_EQ(msg(), "Zoom 1/2: a (8x8)");
    // Clear the requests so the check below sees only those made during exit.
    ioctl_log().requests.clear();
    exit_editor();
    EXPECT_EQ(ioctl_log().requests, std::vector<unsigned long>{KDFONTOP});
    EXPECT_EQ(ioctl_log().height, 16u);
}

// With an empty font directory the commands only name that directory, the status line shows 0pt,
// and exit runs no setfont and makes no font request.
TEST_F(ZoomEditorTest, ConsoleWithoutFontsNeitherZoomsNorRestores) {
    ioctl_log().getmode_result = 0;
    fake_program("setfont", "exit 0");
    Editor& e = make();
    e.font_increase();
    EXPECT_EQ(msg(), "No PSF fonts found in " + fonts.path());
    e.draw();
    EXPECT_NE(screen.row(0).find("zoom 0pt"), std::string::npos) << screen.row(0);
    exit_editor();
    EXPECT_EQ(program_log("setfont"), "");
    EXPECT_EQ(ioctl_log().requests, std::vector<unsigned long>{KDGETMODE});
}

// Saving fails because .config is a file, yet the new size is still sent and kept, and the file is
// left untouched.
TEST_F(ZoomEditorTest, ZoomStaysWhenTheSettingsCannotBeWritten) {
    set_env("TERM", "xterm");
    // A file where the configuration folder should be: nothing can be saved.
    home.write(".config", "not a folder");
    Editor& e = make();
    e.font_increase();
    EXPECT_EQ(msg(), "Zoom: 16pt");
    EXPECT_EQ(e.font_size, 16);
    EXPECT_EQ(TempDir::read(home.file(".config")), "not a folder");
}
