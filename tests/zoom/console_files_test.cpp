/*
 * Tests the free functions behind console zoom. is_linux_console checks terminal variables and
 * then asks KDGETMODE. read_font_file reads a font, inflating files that end in .psf.gz, and caps
 * the size. read_psf_header parses both header versions. find_console_fonts searches folders,
 * keeps one font per name and per size, and ranks them. The fixture overrides environment
 * variables and fakes the ioctl log.
 */
#include "zoom_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// If any listed terminal variable is set, even to an empty value, the answer is no and KDGETMODE
// is never asked. Otherwise the request alone decides, whatever TERM says: xterm with success
// counts, while linux with failure does not.
TEST_F(ZoomTest, ConsoleIsRecognisedOnlyByTheConsoleRequest) {
    struct Case {
        const char* term;
        const char* display_var;  // set to an empty value when not nullptr
        int getmode;
        bool console;
        bool asked;
    } cases[] = {
        {"linux", nullptr, 0, true, true},
        // TERM=linux alone (ssh from a console) is not our console.
        {"linux", nullptr, -1, false, true},
        {"xterm", nullptr, 0, true, true},
        {nullptr, nullptr, -1, false, true},
        {"linux", "DISPLAY", 0, false, false},
        {"linux", "WAYLAND_DISPLAY", 0, false, false},
        {"linux", "KITTY_PID", 0, false, false},
        {"linux", "WEZTERM_PANE", 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.term ? c.term : "(unset)") + " " + (c.display_var ? c.display_var : "") + " " +
                     std::to_string(c.getmode));
        // Clears every variable in TERMINAL_VARS so the host's environment cannot leak into a
        // case.
        for (const char* v : TERMINAL_VARS) sys_overrides().env[v] = std::nullopt;
        if (c.term) set_env("TERM", c.term);
        if (c.display_var) set_env(c.display_var, "");
        ioctl_log() = IoctlLog{};
        ioctl_log().getmode_result = c.getmode;
        EXPECT_EQ(is_linux_console(), c.console);
        EXPECT_EQ(ioctl_log().requests, c.asked ? std::vector<unsigned long>{KDGETMODE} : std::vector<unsigned long>{});
    }
}

// A gzip file may hold several members, whose output is joined. An empty file gives an empty
// result, with or without .gz. A truncated stream, a missing trailer, a bad CRC, corrupt data,
// bytes after the stream, or non-gzip bytes under .gz all give no value.
TEST_F(ZoomTest, FontFilesPlainAndGzip) {
    const std::string font = psf2(8, 16);
    const std::string gz = gzip(font);
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::string> want;
    } cases[] = {
        {"plain.psf", font, font},
        {"packed.psf.gz", gz, font},
        {"two-members.psf.gz", gzip(font.substr(0, 100)) + gzip(font.substr(100)), font},
        {"empty.psf", "", std::string()},
        {"empty.psf.gz", "", std::string()},
        {"truncated.psf.gz", gz.substr(0, gz.size() / 2), std::nullopt},
        {"no-trailer.psf.gz", gz.substr(0, gz.size() - 4), std::nullopt},
        {"not-gzip.psf.gz", font, std::nullopt},
        {"bad-crc.psf.gz", gz.substr(0, gz.size() - 8) + "\x01\x02\x03\x04" + gz.substr(gz.size() - 4), std::nullopt},
        {"corrupt.psf.gz", gz.substr(0, 10) + std::string(gz.size() - 10, '\xFF'), std::nullopt},
        {"garbage-after.psf.gz", gz + "junk", std::nullopt},
        // Only the exact lower-case ending means gzip.
        {"capital.psf.GZ", gz, gz},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read_font_file(fonts.write(c.name, c.bytes)), c.want);
    }
    EXPECT_EQ(read_font_file(fonts.file("missing.psf")), std::nullopt);
    // The .GZ file is read raw, and its gzip bytes are not a font header.
    EXPECT_EQ(read_psf_header(fonts.file("capital.psf.GZ")), std::nullopt);
}

TEST_F(ZoomTest, FontFilesThatAreNotRegularOrTooLargeAreRefused) {
    // A FIFO would block a plain read forever.
    ASSERT_EQ(::mkfifo(fonts.file("pipe.psf").c_str(), 0644), 0);
    EXPECT_EQ(read_font_file(fonts.file("pipe.psf")), std::nullopt);
    std::filesystem::create_directory(fonts.file("dir.psf"));
    EXPECT_EQ(read_font_file(fonts.file("dir.psf")), std::nullopt);

    // Header plus FONT_FILE_MAX_BYTES zeros goes past the cap by the header's size.
    std::string big = psf2(8, 16) + std::string(FONT_FILE_MAX_BYTES, '\0');
    EXPECT_EQ(read_font_file(fonts.write("big.psf", big)), std::nullopt);
    // A small file that inflates beyond the cap (a gzip bomb).
    EXPECT_EQ(read_font_file(fonts.write("bomb.psf.gz", gzip(big))), std::nullopt);
    // Shows the bomb case really is a small file.
    EXPECT_LT(gzip(big).size(), 100000u);
}

TEST_F(ZoomTest, PsfHeaders) {
    // Fields after the leading bytes: version 9, header size 40, flags 3, count 7, bytes per glyph
    // 24, height 12, width 10. The result lists width, height, count, bytes per glyph and header
    // size, giving {10, 12, 7, 24, 40}.
    std::string v2 = "\x72\xB5\x4A\x86" + le32(9) + le32(40) + le32(3) + le32(7) + le32(24) + le32(12) + le32(10);
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<PsfHeaderInfo> want;
    } cases[] = {
        {"short1.psf", std::string("\x36\x04\x00", 3), std::nullopt},
        {"bare512.psf", std::string("\x36\x04\x03\x10", 4), PsfHeaderInfo{8, 16, 512, 16, 4}},
        {"bare256.psf", std::string("\x36\x04\x02\x10", 4), PsfHeaderInfo{8, 16, 256, 16, 4}},
        {"v1.psf", psf1(14), PsfHeaderInfo{8, 14, 256, 14, 4}},
        {"v1.psf.gz", gzip(psf1(18, true)), PsfHeaderInfo{8, 18, 512, 18, 4}},
        {"v2.psf", v2, PsfHeaderInfo{10, 12, 7, 24, 40}},
        {"short2.psf", v2.substr(0, 31), std::nullopt},
        {"v2full.psf", psf2(12, 24, 512), PsfHeaderInfo{12, 24, 512, 48, 32}},
        {"text.psf", "hello world, not a font at all", std::nullopt},
        {"empty.psf", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read_psf_header(fonts.write(c.name, c.bytes)), c.want);
    }
}

TEST_F(ZoomTest, ConsoleFontDiscoveryAndRanking) {
    TempDir first, second;
    // Candidates, and files that never are.
    first.write("b-8x16.psf", psf2(8, 16));
    first.write("Ter-v16n.psf.gz", gzip(psf2(8, 16)));
    first.write("spleen-8x16.psf", psf2(8, 16));
    first.write("zeta-12x16.psf", psf2(12, 16));
    first.write("alpha-8x20.psf", psf2(8, 20));
    first.write("same.psf", psf2(10, 18));
    first.write("same.psf.gz", gzip(psf2(10, 30)));
    first.write("broken.psf", "not a font");
    first.write(".hidden.psf", psf2(8, 8));
    first.write("upper.PSF", psf2(8, 8));
    first.write("unicode.psfu", psf2(8, 8));
    first.write("unicode.psfu.gz", gzip(psf2(8, 8)));
    std::filesystem::create_directory(first.file("subdir.psf"));
    // The first directory claims a name even when its file is unusable.
    second.write("broken.psf", psf2(8, 10));
    second.write("same.psf", psf2(10, 32));
    second.write("Zulu-6x12.psf", psf2(6, 12));
    second.write("Apple-6x12.psf", psf2(6, 12));
    second.write("apple-6x12.psf", psf2(6, 12));

    auto got = find_console_fonts(std::vector<std::string>{fonts.file("missing"), first.path(), second.path()});
    std::vector<std::string> names;
    for (const auto& e : got) names.push_back(e.name + " " + std::to_string(e.width) + "x" + std::to_string(e.height));
    EXPECT_EQ(names, (std::vector<std::string>{"Apple-6x12 6x12", "Ter-v16n 8x16", "zeta-12x16 12x16", "same 10x18",
                                               "alpha-8x20 8x20"}));
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[1].path, first.file("Ter-v16n.psf.gz"));
    EXPECT_EQ(got[3].path, first.file("same.psf"));

    // The usual directories when none are given (here the test's own folder).
    fonts.write("only.psf", psf1(16));
    // With no folders given, the default search is used, which here is the fixture's font folder.
    ASSERT_EQ(find_console_fonts().size(), 1u);
    EXPECT_EQ(find_console_fonts()[0], (ConsoleFontEntry{16, 8, "only", fonts.file("only.psf")}));
    EXPECT_TRUE(find_console_fonts(std::vector<std::string>{fonts.file("none")}).empty());
}

TEST_F(ZoomTest, SpleenBeatsOtherFamiliesAndTerBeatsSpleen) {
    fonts.write("aaa.psf", psf2(8, 16));
    fonts.write("SPLEEN-8x16.psf", psf2(8, 16));
    // SPLEEN in capitals still beats another name of the same size.
    EXPECT_EQ(find_console_fonts()[0].name, "SPLEEN-8x16");
    fonts.write("ter-x.psf", psf2(8, 16));
    EXPECT_EQ(find_console_fonts()[0].name, "ter-x");
}
