/*
 * Tests ConsoleFontCtrl, which steps the Linux console through the PSF fonts it finds. Building
 * one picks a start index from the font list and the saved console_font setting without loading
 * anything. increase, decrease and reset load the chosen font with the setfont program and fall
 * back to a kernel KDFONTOP set request through _ioctl. They then save console_font to the
 * settings file and raise a resize signal. The ZoomTest fixture fakes the font folder, home,
 * programs and the ioctl log.
 */
#include "zoom_fixture.h"

#include <sys/stat.h>

namespace {

// Glyph g's rows as the kernel reads them from a set request.
void expect_glyph_slots(const std::vector<unsigned char>& buf, uint32_t count, uint32_t height, uint32_t stride,
                        uint32_t rows_in_file) {
    // A set request holds count slots of 32 rows, each stride bytes wide. Rows below the glyph
    // height, and glyphs past rows_in_file, must be zero.
    ASSERT_EQ(buf.size(), static_cast<size_t>(count) * 32 * stride);
    for (uint32_t g = 0; g < count; ++g) {
        for (uint32_t r = 0; r < 32; ++r) {
            for (uint32_t c = 0; c < stride; ++c) {
                // Byte c of row r of glyph g sits at (g·32 + r)·stride + c; for example g = 1, r =
                // 2, stride = 2 gives index 68.
                unsigned char want = (r < height && g < rows_in_file) ? glyph_byte(g, r, c) : 0;
                ASSERT_EQ(buf[(g * 32 + r) * stride + c], want) << "glyph " << g << " row " << r;
            }
        }
    }
}

}  // namespace

// Stride is the byte width of one glyph row: 8 → 1, 10 and 12 → 2, 32 → 4. The cases cover a
// version-1 file, a gzipped 512-glyph one, and a version-2 header of 48 bytes, which must still be
// skipped to reach the glyphs.
TEST_F(ZoomTest, KernelFontRequestPadsEveryGlyphToItsSlot) {
    struct Case {
        const char* name;
        std::string bytes;
        uint32_t width, height, count, stride;
    } cases[] = {
        {"v1.psf", psf1(16), 8, 16, 256, 1},
        {"v1-512.psf.gz", gzip(psf1(14, true)), 8, 14, 512, 1},
        {"v2.psf", psf2(10, 20, 256), 10, 20, 256, 2},
        {"v2-wide.psf", psf2(32, 32, 256), 32, 32, 256, 4},
        {"v2-header.psf", psf2(12, 24, 256, 48), 12, 24, 256, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ioctl_log() = IoctlLog{};
        ConsoleFontCtrl ctrl;
        // True means exactly one KDFONTOP set request went out.
        EXPECT_TRUE(ctrl._ioctl(fonts.write(c.name, c.bytes)));
        ASSERT_EQ(ioctl_log().requests, std::vector<unsigned long>{KDFONTOP});
        EXPECT_EQ(ioctl_log().op, static_cast<unsigned>(KD_FONT_OP_SET));
        EXPECT_EQ(ioctl_log().width, c.width);
        EXPECT_EQ(ioctl_log().height, c.height);
        EXPECT_EQ(ioctl_log().charcount, c.count);
        expect_glyph_slots(ioctl_log().glyphs, c.count, c.height, c.stride, c.count);
        // The Unicode table after the glyphs never reaches the kernel.
        EXPECT_EQ(std::count(ioctl_log().glyphs.begin(), ioctl_log().glyphs.end(), 0xEE), 0);
    }
}

TEST_F(ZoomTest, KernelFontRequestRefusesOrCapsHostileHeaders) {
    ConsoleFontCtrl ctrl;
    // A file that stops after 10 glyphs: the rest stays blank.
    std::string short_font = psf2(8, 16, 256);
    // 32 header bytes plus 10 glyphs of 16 one-byte rows; the other 246 slots must stay zero.
    short_font.resize(32 + 10 * 16);
    EXPECT_TRUE(ctrl._ioctl(fonts.write("short.psf", short_font)));
    expect_glyph_slots(ioctl_log().glyphs, 256, 16, 1, 10);

    // More glyphs than the console holds: the first 512 are sent.
    ioctl_log() = IoctlLog{};
    EXPECT_TRUE(ctrl._ioctl(fonts.write("many.psf", psf2(8, 8, 1000))));
    // A 1000-glyph file is cut to 512 glyphs.
    EXPECT_EQ(ioctl_log().charcount, 512u);
    expect_glyph_slots(ioctl_log().glyphs, 512, 8, 1, 512);

    // Builds a header: four leading bytes, then seven little-endian fields (version, header size,
    // flags, count, bytes per glyph, height, width) and 64 filler bytes.
    auto header = [](uint32_t count, uint32_t bpg, uint32_t h, uint32_t w, uint32_t hs = 32) {
        std::string s = "\x72\xB5\x4A\x86" + le32(0) + le32(hs) + le32(0) + le32(count) + le32(bpg) + le32(h) + le32(w);
        return s + std::string(64, '\x11');
    };
    struct Case {
        const char* name;
        std::string bytes;
    } refused[] = {
        {"huge-count.psf", header(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF)},
        {"zero-width.psf", header(256, 16, 16, 0)},
        {"zero-height.psf", header(256, 0, 0, 8)},
        {"too-wide.psf", header(256, 5 * 16, 16, 33)},
        {"too-tall.psf", header(256, 33, 33, 8)},
        {"no-glyphs.psf", header(0, 16, 16, 8)},
        {"odd-glyph-size.psf", header(256, 17, 16, 8)},
        {"header-past-end.psf", header(256, 16, 16, 8, 0xFFFFFF00)},
        {"v1-zero-height.psf", std::string("\x36\x04\x00\x00", 4)},
        {"not-a-font.psf", "plain text"},
        {"missing.psf", ""},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        ioctl_log() = IoctlLog{};
        // missing.psf is never written, so its path does not exist.
        std::string path = std::string(c.name) == "missing.psf" ? fonts.file("missing.psf") : fonts.write(c.name, c.bytes);
        EXPECT_FALSE(ctrl._ioctl(path));
        // No refused file reaches the kernel.
        EXPECT_TRUE(ioctl_log().requests.empty());
    }

    // The kernel saying no is a failure too.
    ioctl_log() = IoctlLog{};
    // A faked failing request makes _ioctl return false.
    ioctl_log().fontop_result = -1;
    EXPECT_FALSE(ctrl._ioctl(fonts.write("fine.psf", psf1(16))));
}

// Seven fonts of heights 8 to 20, all 8 wide. Without a usable choice the start is index 3. Naming
// an installed font starts there (f18 → 5), while an unknown name, the wrong case, "yes" or "5"
// gives 0. An empty value, "no" and "0" keep index 3.
TEST_F(ZoomTest, ConsoleStartPosition) {
    // Builds "f<h>.psf".
    auto file = [](int h) { return std::string("f").append(std::to_string(h)).append(".psf"); };
    for (int h : {8, 10, 12, 14, 16, 18, 20}) fonts.write(file(h), psf1(static_cast<uint8_t>(h)));
    struct Case {
        const char* settings;  // nullptr: no settings file
        int idx;
    } cases[] = {
        {nullptr, 3},
        {"console_font: f18\n", 5},
        {"console_font: f20\n", 6},
        {"console_font: not-installed\n", 0},
        {"console_font: F18\n", 0},
        {"console_font: \n", 3},
        {"console_font: no\n", 3},
        {"console_font: 0\n", 3},
        {"console_font: yes\n", 0},
        {"console_font: 5\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings ? c.settings : "(none)");
        // Clears the settings so no case sees an earlier one's file.
        std::filesystem::remove_all(home.file(".config"));
        if (c.settings) write_settings(c.settings);
        ConsoleFontCtrl ctrl;
        EXPECT_EQ(ctrl._idx, c.idx);
        EXPECT_EQ(ctrl._fonts.size(), 7u);
        // Choosing loads nothing.
        EXPECT_TRUE(ioctl_log().requests.empty());
    }
    std::filesystem::remove_all(home.file(".config"));
    std::filesystem::remove(fonts.file("f8.psf"));
    for (int h : {10, 12, 14, 16, 18}) std::filesystem::remove(fonts.file(file(h)));
    // Across the counts here the start equals the count halved: 7 / 2 = 3, 1 / 2 = 0, 2 / 2 = 1.
    EXPECT_EQ(ConsoleFontCtrl()._idx, 0);  // one font
    fonts.write("f8.psf", psf1(8));
    EXPECT_EQ(ConsoleFontCtrl()._idx, 1);  // two fonts: the larger
}

// Three fonts, small 8x8, mid 10x20 and big 12x24, start at mid. Messages number positions from 1
// over the count. Each step that changes font calls setfont with the file's full path. Resize
// signals add up to 5: one increase, two decreases and two resets. Steps refused at either end add
// none.
TEST_F(ZoomTest, ConsoleSteppingLoadsWithSetfontAndRemembersTheFont) {
    fake_program("setfont", "exit 0");
    fonts.write("small.psf", psf1(8));
    fonts.write("mid.psf", psf2(10, 20));
    fonts.write("big.psf.gz", gzip(psf2(12, 24)));
    ConsoleFontCtrl ctrl;
    ASSERT_EQ(ctrl._idx, 1);
    EXPECT_EQ(ctrl.current_label(), "10x20");
    EXPECT_EQ(ctrl.current_name(), "mid");

    EXPECT_EQ(ctrl.increase(), "Zoom 3/3: big (12x24)");
    EXPECT_EQ(program_log("setfont"), fonts.file("big.psf.gz") + "\n");
    EXPECT_NE(settings_text().find("console_font: big"), std::string::npos);
    EXPECT_EQ(world().resize_signals, 1);

    EXPECT_EQ(ctrl.increase(), "Already at largest font (12x24)");
    EXPECT_EQ(world().resize_signals, 1);
    EXPECT_EQ(ctrl.decrease(), "Zoom 2/3: mid (10x20)");
    EXPECT_EQ(ctrl.decrease(), "Zoom 1/3: small (8x8)");
    EXPECT_EQ(ctrl.decrease(), "Already at smallest font (8x8)");
    EXPECT_NE(settings_text().find("console_font: small"), std::string::npos);
    // Reset loads the middle font even when it is current.
    EXPECT_EQ(ctrl.reset(), "Zoom 2/3: mid (10x20)");
    EXPECT_EQ(ctrl.reset(), "Zoom 2/3: mid (10x20)");
    EXPECT_EQ(world().resize_signals, 5);
    // setfont did the work: the kernel was never asked.
    EXPECT_TRUE(ioctl_log().requests.empty());
}

// setfont missing, failing with exit 1, or unable to start all lead to one kernel request. Only
// when that request also fails does the message suggest running setfont with sudo.
TEST_F(ZoomTest, ConsoleFallsBackToTheKernelAndReportsFailures) {
    fonts.write("a.psf", psf1(8));
    fonts.write("b.psf", psf1(16));
    struct Case {
        const char* setfont;  // body, nullptr: not installed, "" : cannot start
        int fontop;
        bool ok;
        bool kernel_asked;
    } cases[] = {
        {nullptr, 0, true, true},
        {"exit 1", 0, true, true},
        {"", 0, true, true},
        {"exit 1", -1, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setfont ? c.setfont : "(missing)");
        std::filesystem::remove_all(bin_dir());
        std::filesystem::create_directories(bin_dir());
        if (c.setfont && *c.setfont) fake_program("setfont", c.setfont);
        if (c.setfont && !*c.setfont) {
            // An executable script whose interpreter line names no existing file, so it exists but
            // cannot start.
            home.write("bin/setfont", "#!/nonexistent/sh\n");
            ::chmod(home.file("bin/setfont").c_str(), 0755);
        }
        ioctl_log() = IoctlLog{};
        ioctl_log().fontop_result = c.fontop;
        world().resize_signals = 0;
        ConsoleFontCtrl ctrl;
        // Index 1 makes decrease step to a, at index 0.
        ctrl._idx = 1;
        std::string msg = ctrl.decrease();
        if (c.ok) EXPECT_EQ(msg, "Zoom 1/2: a (8x8)");
        else EXPECT_EQ(msg, "Failed to set font a (try: sudo setfont " + fonts.file("a.psf") + ")");
        EXPECT_EQ(ioctl_log().requests.size(), c.kernel_asked ? 1u : 0u);
        // Remembered and signalled either way; the position stays where it failed.
        EXPECT_NE(settings_text().find("console_font: a"), std::string::npos);
        EXPECT_EQ(world().resize_signals, 1);
        EXPECT_EQ(ctrl._idx, 0);
    }
}

// With no fonts every action only reports it. Nothing is run, no resize signal is raised and no
// settings file is created.
TEST_F(ZoomTest, ConsoleWithoutFonts) {
    fake_program("setfont", "exit 0");
    ConsoleFontCtrl ctrl;
    EXPECT_FALSE(ctrl.available());
    EXPECT_EQ(ctrl.current_name(), "(none)");
    EXPECT_EQ(ctrl.current_label(), "?");
    EXPECT_EQ(ctrl.increase(), "No PSF fonts found in " + fonts.path());
    EXPECT_EQ(ctrl.decrease(), "No PSF fonts found in " + fonts.path());
    EXPECT_EQ(ctrl.reset(), "No PSF fonts found");
    EXPECT_EQ(ctrl._apply(), "No fonts available");
    EXPECT_EQ(program_log("setfont"), "");
    EXPECT_EQ(world().resize_signals, 0);
    EXPECT_FALSE(std::filesystem::exists(home.file(".config/inkwren/inkwren.conf")));

    const std::string rule(FONT_REPORT_RULE);
    // Existing folders are marked with ✓, missing ones with ✗. The heading repeats the rule's
    // first 78 bytes.
    zoom_overrides().font_dirs = std::vector<std::string>{fonts.path(), fonts.file("gone")};
    EXPECT_EQ(ConsoleFontCtrl().debug_info(), "\u2500\u2500 console font debug " + rule.substr(0, 26 * 3) +
                                                  "\n"
                                                  "  PSF fonts (unique sizes) : 0\n"
                                                  "  Current index : 0\n"
                                                  "  Current font  : (none)  (?)\n"
                                                  "  Dirs searched:\n"
                                                  "    [\u2713] " +
                                                  fonts.path() + "\n    [\u2717] " + fonts.file("gone") + "\n" + rule);
}

// The current index prints from 0 while the list counts from 1, so index 1 is the arrowed entry [
// 2]. Single-digit heights are padded, as in "8x 8".
TEST_F(ZoomTest, ConsoleFontReportListsTheSizes) {
    fonts.write("ter-8.psf", psf1(8));
    fonts.write("wide.psf", psf2(100, 10));  // listed though too wide to load
    ConsoleFontCtrl ctrl;
    std::string report = ctrl.debug_info();
    EXPECT_NE(report.find("  PSF fonts (unique sizes) : 2\n  Current index : 1\n  Current font  : wide  (100x10)\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("  Available sizes:\n      [ 1] 8x 8  ter-8\n    \u2192 [ 2] 100x10  wide\n"),
              std::string::npos)
        << report;
    EXPECT_TRUE(report.ends_with("wide\n" + std::string(FONT_REPORT_RULE)));
}

// A settings line that is not UTF-8 stops the read, so the control never writes console_font back.
// The file stays byte for byte as written, even though the step itself succeeds.
TEST_F(ZoomTest, ConsoleFontIsNotWrittenBackAfterAPartialSettingsRead) {
    fake_program("setfont", "exit 0");
    fonts.write("a.psf", psf1(8));
    fonts.write("b.psf", psf1(16));
    // A line that is not UTF-8 stops the read: what follows it was never seen.
    const std::string text = "typewriter: yes\nbad: \xFF\xFE\nhide_dotfiles: no\n";
    write_settings(text);
    ConsoleFontCtrl ctrl;
    EXPECT_EQ(ctrl.decrease(), "Zoom 1/2: a (8x8)");
    EXPECT_EQ(settings_text(), text);
}
