// Zoom tests never touch the real terminal, console or fonts: the environment,
// PATH, the terminal writer, the console requests, the size read, the resize
// signal, the clock and the font directories are all replaced here.
#pragma once

#include "../support/temp_home.h"
#include "input/settings.h"
#include "platform/sys.h"
#include "tables/constants.h"
#include "zoom/font_ctrl.h"

#include <gtest/gtest.h>

#include <linux/kd.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// What the fake console requests saw.
struct IoctlLog {
    std::vector<unsigned long> requests;
    int getmode_result = -1;  // -1: not a console
    int fontop_result = 0;
    // The last font request, copied as far as the kernel reads it.
    unsigned op = 0, width = 0, height = 0, charcount = 0;
    std::vector<unsigned char> glyphs;
};

inline IoctlLog& ioctl_log() {
    static IoctlLog log;
    return log;
}

inline int fake_tty_ioctl(unsigned long request, void* arg) {
    IoctlLog& log = ioctl_log();
    log.requests.push_back(request);
    if (request == KDGETMODE) {
        if (log.getmode_result == 0) *static_cast<int*>(arg) = KD_TEXT;
        return log.getmode_result;
    }
    if (request == KDFONTOP) {
        auto* op = static_cast<console_font_op*>(arg);
        log.op = op->op;
        log.width = op->width;
        log.height = op->height;
        log.charcount = op->charcount;
        // Exactly what the kernel copies for a set: 32 rows per glyph. Under
        // the address sanitizer a short buffer fails here.
        size_t n = static_cast<size_t>((op->width + 7) / 8) * 32 * op->charcount;
        log.glyphs.assign(op->data, op->data + n);
        return log.fontop_result;
    }
    return -1;
}

struct ZoomWorld {
    std::string tty;
    int resize_signals = 0;
    int cols = 80, rows = 24;
    bool size_readable = true;
    bool size_changes = false;  // each read after the first sees a new size
    double now = 100.0;
    double slept = 0;
};

inline ZoomWorld& world() {
    static ZoomWorld w;
    return w;
}

inline const char* const TERMINAL_VARS[] = {
    "TERM", "TERM_PROGRAM", "COLORTERM", "VTE_VERSION", "KITTY_WINDOW_ID", "KITTY_PID", "FOOT_VERSION",
    "FOOT_SERVER_SOCKET", "WEZTERM_PANE", "WEZTERM_UNIX_SOCKET", "TMUX", "DISPLAY", "WAYLAND_DISPLAY", "Inkwren_FONT"};

class ZoomTest : public ::testing::Test {
protected:
    void SetUp() override {
        world() = ZoomWorld{};
        ioctl_log() = IoctlLog{};
        auto& env = sys_overrides().env;
        for (const char* v : TERMINAL_VARS) env[v] = std::nullopt;
        // Only the fake programs can be found: no real setfont or kitty runs.
        ::mkdir(bin_dir().c_str(), 0755);
        env["PATH"] = bin_dir();
        sys_overrides().tty_writer = [](const std::string& b) {
            world().tty += b;
            return true;
        };
        sys_overrides().clock = [] { return world().now; };
        sys_overrides().sleep = [](double s) {
            world().now += s;
            world().slept += s;
        };
        zoom_overrides().tty_ioctl = fake_tty_ioctl;
        zoom_overrides().signal_resize = [] { ++world().resize_signals; };
        zoom_overrides().terminal_size = [](int& c, int& r) {
            if (!world().size_readable) return false;
            if (world().size_changes) ++world().cols;
            c = world().cols;
            r = world().rows;
            return true;
        };
        zoom_overrides().font_dirs = std::vector<std::string>{fonts.path()};
    }

    void TearDown() override {
        for (const char* v : TERMINAL_VARS) sys_overrides().env.erase(v);
        sys_overrides().env.erase("PATH");
        sys_overrides().tty_writer = nullptr;
        sys_overrides().clock = nullptr;
        sys_overrides().sleep = nullptr;
        zoom_overrides() = ZoomOverrides{};
    }

    void set_env(const char* name, const char* value) { sys_overrides().env[name] = std::string(value); }

    std::string bin_dir() const { return home.file("bin"); }

    // A fake program first (and alone) on PATH; it appends its arguments, one
    // line per run, to <home>/<name>.log and then runs body.
    void fake_program(const std::string& name, const std::string& body) {
        std::string script = "#!/bin/sh\necho \"$*\" >> '" + home.file(name + ".log") + "'\n" + body + "\n";
        home.write("bin/" + name, script);
        ::chmod(home.file("bin/" + name).c_str(), 0755);
    }
    std::string program_log(const std::string& name) const { return TempDir::read(home.file(name + ".log")); }

    std::string settings_text() const { return TempDir::read(home.file(".config/inkwren/inkwren.conf")); }
    void write_settings(const std::string& text) {
        std::filesystem::create_directories(home.file(".config/inkwren"));
        home.write(".config/inkwren/inkwren.conf", text);
    }

    TempHome home;
    TempDir fonts;
};

// ---- PSF fixtures ----

inline std::string le32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// A glyph byte that tells glyph and row apart (never 0, never the tail's 0xEE).
inline unsigned char glyph_byte(uint32_t glyph, uint32_t row, uint32_t col) {
    return static_cast<unsigned char>(1 + (glyph * 7 + row * 3 + col) % 200);
}

inline std::string glyph_block(uint32_t count, uint32_t height, uint32_t stride) {
    std::string out;
    for (uint32_t g = 0; g < count; ++g)
        for (uint32_t r = 0; r < height; ++r)
            for (uint32_t c = 0; c < stride; ++c) out += static_cast<char>(glyph_byte(g, r, c));
    return out;
}

// A Unicode table after the glyphs, made of bytes no glyph has.
inline const std::string UNICODE_TAIL(16, '\xEE');

inline std::string psf1(uint8_t height, bool glyphs512 = false) {
    std::string s = {'\x36', '\x04', static_cast<char>(glyphs512 ? 0x03 : 0x02), static_cast<char>(height)};
    return s + glyph_block(glyphs512 ? 512 : 256, height, 1) + UNICODE_TAIL;
}

inline std::string psf2(uint32_t width, uint32_t height, uint32_t count = 256, uint32_t header_size = 32) {
    uint32_t stride = (width + 7) / 8;
    std::string s = "\x72\xB5\x4A\x86" + le32(0) + le32(header_size) + le32(1) + le32(count) +
                    le32(stride * height) + le32(height) + le32(width);
    s.resize(header_size, '\0');
    return s + glyph_block(count, height, stride) + UNICODE_TAIL;
}

inline std::string gzip(const std::string& data) {
    z_stream zs{};
    deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&zs, data.size()) + 64, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}
