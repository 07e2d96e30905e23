// Zoom: the terminal's font size (kitty, xterm-like terminals) and the Linux
// console's PSF fonts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// ---- terminal kind ----

// (kind, reason) from the environment alone: kind is "kitty", "xterm", "foot"
// or "none"; the reason is one line for the font report.
std::pair<std::string, std::string> detect_terminal_kind();

class Editor;
// The kind of the editor's terminal font controller; "none" on the console.
std::string terminal_kind(const Editor& ed);

// ESC ] code ; payload ESC backslash.
std::string osc_sequence(int code, const std::string& payload);
// A device-control string that tmux hands on to the outer terminal.
std::string tmux_passthrough(const std::string& inner);

// ---- terminal font controller ----

class TerminalFontCtrl {
public:
    TerminalFontCtrl();

    const std::string& kind() const { return _kind; }
    const std::string& reason() const { return _reason; }

    // True when a change was asked of the terminal (kitty, xterm), false when
    // the terminal cannot be zoomed from here (foot, none). Clamped to 8..72.
    bool set_size(int size);
    // kitty: back to its own default size; others: set_size(default_size).
    bool reset(int default_size = 0);
    std::string debug_info() const;

    bool in_tmux = false;
    bool in_screen = false;
    std::string _font_name;

    void _kitty_set_font(int size);
    void _emit(const std::string& seq);
    // Waits briefly for the terminal to take its new size, then tells the
    // main loop through SIGWINCH.
    static void _signal_resize();

private:
    std::string _kind;
    std::string _reason;
};

// ---- Linux console and its font files ----

// (width, height, glyph count, bytes per glyph, header size).
struct PsfHeaderInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t glyph_count = 0;
    uint32_t bytes_per_glyph = 0;
    uint32_t header_size = 0;
    bool operator==(const PsfHeaderInfo&) const = default;
};

// One usable console font; height first so that entries order by size.
struct ConsoleFontEntry {
    uint32_t height = 0;
    uint32_t width = 0;
    std::string name;
    std::string path;
    bool operator==(const ConsoleFontEntry&) const = default;
};

// Font files larger than this, plain or inflated, are not fonts we load.
constexpr size_t FONT_FILE_MAX_BYTES = 4u << 20;

// True only when the controlling terminal answers the console's mode request,
// and no terminal emulator or display is named in the environment.
bool is_linux_console();
// The file's bytes, inflated when the name ends in ".gz"; none when it cannot
// be read, is not a regular file, is not sound gzip data or is too large.
std::optional<std::string> read_font_file(const std::string& path);
std::optional<PsfHeaderInfo> read_psf_header(const std::string& path);
// The header of font data already read.
std::optional<PsfHeaderInfo> psf_header_of(const std::string& data);
// One font per (height, width), smallest first; dirs none: the usual font
// directories (or the test override).
std::vector<ConsoleFontEntry> find_console_fonts(const std::optional<std::vector<std::string>>& dirs = std::nullopt);
// The directories searched by default.
std::vector<std::string> console_font_dirs();

// The glyph block laid out as the kernel's font request reads it: every glyph
// in a slot of CONSOLE_GLYPH_SLOT_ROWS rows of (width + 7) / 8 bytes, the rows
// the file lacks left blank. None when the size is beyond what the console
// takes. The glyph count is capped at CONSOLE_MAX_GLYPHS.
constexpr uint32_t CONSOLE_GLYPH_SLOT_ROWS = 32;
constexpr uint32_t CONSOLE_MAX_GLYPH_WIDTH = 32;
constexpr uint32_t CONSOLE_MAX_GLYPHS = 512;
struct KernelFontImage {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t charcount = 0;
    std::vector<unsigned char> glyphs;
};
std::optional<KernelFontImage> kernel_font_image(const PsfHeaderInfo& info, const std::string& data);

// ---- console font controller ----

class ConsoleFontCtrl {
public:
    ConsoleFontCtrl();

    bool available() const { return !_fonts.empty(); }
    std::string current_name() const;
    std::string current_label() const;

    // Each returns the status message to show.
    std::string increase();
    std::string decrease();
    std::string reset();
    std::string _apply();
    bool _setfont(const std::string& path);
    bool _ioctl(const std::string& path);
    std::string debug_info() const;

    std::vector<ConsoleFontEntry> _fonts;
    int _idx = 0;
};

// ---- test seams ----
struct ZoomOverrides {
    // Stands in for a request on the controlling terminal; returns 0 on
    // success and -1 on failure, like ioctl.
    int (*tty_ioctl)(unsigned long request, void* arg) = nullptr;
    // The size of the terminal on standard output; false when unknown.
    bool (*terminal_size)(int& cols, int& rows) = nullptr;
    // Sends SIGWINCH to this process.
    void (*signal_resize)() = nullptr;
    // Console font directories searched in place of the usual ones.
    std::optional<std::vector<std::string>> font_dirs;
};
ZoomOverrides& zoom_overrides();
