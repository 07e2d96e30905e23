// The Linux console: telling it apart from a terminal emulator, and finding
// and reading its PSF font files.
#include "platform/sys.h"
#include "tables/constants.h"
#include "zoom/font_ctrl.h"
#include "zoom/zoom_sys.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <linux/kd.h>
#include <map>
#include <set>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <zlib.h>

namespace {

// A regular file's bytes, up to FONT_FILE_MAX_BYTES; none for anything else.
std::optional<std::string> read_capped(const std::string& path) {
    // Non-blocking open: a FIFO among the fonts must not hang the editor.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat st{};
    std::string out;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_size) <= FONT_FILE_MAX_BYTES;
    char buf[16384];
    while (ok) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
        if (out.size() > FONT_FILE_MAX_BYTES) ok = false;
    }
    ::close(fd);
    if (!ok) return std::nullopt;
    return out;
}

// Whole gzip data (one or more members), each checked by its CRC; none for
// anything else, for data that ends early and beyond the size cap.
std::optional<std::string> gunzip_capped(const std::string& in) {
    if (in.empty()) return std::string();
    z_stream zs{};
    if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = static_cast<uInt>(in.size());
    std::string out;
    char buf[16384];
    bool ok = false;
    for (;;) {
        zs.next_out = reinterpret_cast<Bytef*>(buf);
        zs.avail_out = sizeof buf;
        int rc = inflate(&zs, Z_NO_FLUSH);
        out.append(buf, sizeof buf - zs.avail_out);
        if (out.size() > FONT_FILE_MAX_BYTES) break;
        if (rc == Z_STREAM_END) {
            if (zs.avail_in == 0) {
                ok = true;
                break;
            }
            if (inflateReset(&zs) != Z_OK) break;
            continue;
        }
        if (rc != Z_OK) break;  // corrupt data, or input that ends early (Z_BUF_ERROR)
    }
    inflateEnd(&zs);
    if (!ok) return std::nullopt;
    return out;
}

uint32_t le32(const std::string& d, size_t at) {
    auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(d[at + i])); };
    return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}

bool starts_with_bytes(const std::string& d, const unsigned char* magic, size_t n) {
    if (d.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(d[i]) != magic[i]) return false;
    return true;
}


int font_family_rank(const std::string& name) {
    std::string lower;
    for (char c : name) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    if (lower.starts_with("ter-")) return 0;
    if (lower.starts_with("spleen")) return 1;
    return 2;
}

std::pair<int, std::string> font_pick_key(const ConsoleFontEntry& e) { return {font_family_rank(e.name), e.name}; }

}  // namespace

std::optional<PsfHeaderInfo> psf_header_of(const std::string& data) {
    if (starts_with_bytes(data, PSF1_MAGIC.data(), PSF1_MAGIC.size()) && data.size() >= 4) {
        uint32_t h = static_cast<unsigned char>(data[3]);
        uint32_t count = (static_cast<unsigned char>(data[2]) & 1) ? 512 : 256;
        return PsfHeaderInfo{8, h, count, h, 4};
    }
    if (starts_with_bytes(data, PSF2_MAGIC.data(), PSF2_MAGIC.size()) && data.size() >= 32)
        return PsfHeaderInfo{le32(data, 28), le32(data, 24), le32(data, 16), le32(data, 20), le32(data, 8)};
    return std::nullopt;
}

int tty_request(unsigned long request, void* arg) {
    if (zoom_overrides().tty_ioctl) return zoom_overrides().tty_ioctl(request, arg);
    int fd = ::open(std::string(TTY_PATH).c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    int rc = ::ioctl(fd, request, arg);
    ::close(fd);
    return rc;
}

bool is_directory(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> console_font_dirs() {
    if (zoom_overrides().font_dirs) return *zoom_overrides().font_dirs;
    return {CONSOLE_FONT_DIRS.begin(), CONSOLE_FONT_DIRS.end()};
}

bool is_linux_console() {
    for (std::string_view name : {ENV_KITTY_WINDOW_ID, ENV_KITTY_PID, ENV_FOOT_VERSION, ENV_FOOT_SERVER_SOCKET,
                                  ENV_VTE_VERSION, ENV_WEZTERM_UNIX_SOCKET, ENV_WEZTERM_PANE, ENV_DISPLAY,
                                  ENV_WAYLAND_DISPLAY})
        if (env_get(std::string(name))) return false;
    // TERM=linux is not enough: over ssh from a console it names a terminal
    // that is not ours, and setfont would change the console someone else
    // sits at. Only the console's own answer on our terminal counts.
    int mode = 0;
    return tty_request(KDGETMODE, &mode) == 0;
}

std::optional<std::string> read_font_file(const std::string& path) {
    auto raw = read_capped(path);
    if (!raw) return std::nullopt;
    if (path.ends_with(".gz")) return gunzip_capped(*raw);
    return raw;
}

std::optional<PsfHeaderInfo> read_psf_header(const std::string& path) {
    auto data = read_font_file(path);
    if (!data || data->empty()) return std::nullopt;
    return psf_header_of(*data);
}

std::vector<ConsoleFontEntry> find_console_fonts(const std::optional<std::vector<std::string>>& dirs) {
    std::set<std::string> met;
    std::map<std::pair<uint32_t, uint32_t>, ConsoleFontEntry> chosen;
    for (const std::string& dir : dirs ? *dirs : console_font_dirs()) {
        if (!is_directory(dir)) continue;
        std::vector<std::string> names;
        if (DIR* d = ::opendir(dir.c_str())) {
            while (struct dirent* ent = ::readdir(d)) {
                const char* n = ent->d_name;
                if (::fnmatch("*.psf", n, FNM_PERIOD) == 0 || ::fnmatch("*.psf.gz", n, FNM_PERIOD) == 0)
                    names.emplace_back(n);
            }
            ::closedir(d);
        }
        std::sort(names.begin(), names.end());
        for (const std::string& file : names) {
            std::string name = file.substr(0, file.size() - (file.ends_with(".psf.gz") ? 7 : 4));
            // The first file of a name claims it, usable or not.
            if (!met.insert(name).second) continue;
            std::string path = dir + "/" + file;
            auto info = read_psf_header(path);
            if (!info) continue;
            ConsoleFontEntry e{info->height, info->width, name, path};
            auto key = std::make_pair(e.height, e.width);
            auto it = chosen.find(key);
            if (it == chosen.end()) chosen.emplace(key, e);
            else if (font_pick_key(e) < font_pick_key(it->second)) it->second = e;
        }
    }
    std::vector<ConsoleFontEntry> out;
    for (auto& [key, e] : chosen) out.push_back(std::move(e));
    return out;
}

std::optional<KernelFontImage> kernel_font_image(const PsfHeaderInfo& info, const std::string& data) {
    // Checked before anything is allocated: the console takes glyphs up to 32
    // pixels wide and high, and a glyph must be exactly its rows' bytes.
    if (info.width == 0 || info.width > CONSOLE_MAX_GLYPH_WIDTH) return std::nullopt;
    if (info.height == 0 || info.height > CONSOLE_GLYPH_SLOT_ROWS) return std::nullopt;
    if (info.glyph_count == 0) return std::nullopt;
    const uint32_t stride = (info.width + 7) / 8;
    if (info.bytes_per_glyph != stride * info.height) return std::nullopt;

    // A file without a single glyph byte would blank the console.
    if (info.header_size >= data.size()) return std::nullopt;

    KernelFontImage img;
    img.width = info.width;
    img.height = info.height;
    img.charcount = std::min(info.glyph_count, CONSOLE_MAX_GLYPHS);
    const size_t slot = static_cast<size_t>(stride) * CONSOLE_GLYPH_SLOT_ROWS;
    img.glyphs.assign(slot * img.charcount, 0);
    // Glyphs the file does not hold in full stay blank (or partly blank).
    const size_t begin = info.header_size;
    for (uint32_t g = 0; g < img.charcount; ++g) {
        const size_t from = begin + static_cast<size_t>(g) * info.bytes_per_glyph;
        if (from >= data.size()) break;
        const size_t n = std::min<size_t>(info.bytes_per_glyph, data.size() - from);
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(from), n, img.glyphs.begin() + static_cast<std::ptrdiff_t>(g * slot));
    }
    return img;
}
