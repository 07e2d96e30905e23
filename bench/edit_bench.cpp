// Cost of typing in a long document against a one-page one, and the memory
// that two hundred bulk edits and forty whole-document bold toggles leave in
// the undo history.
//
// usage: edit_bench NOVEL.txt   (from make_novel)
#include "core/editor.h"
#include "novel.h"
#include "support/fake_screen.h"
#include "platform/sys.h"
#include "platform/utf8.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The text's lines, with a page break before every chapter after the first
// and about one word in twenty formatted, as in the ODT version.
void load(Editor& ed, const std::string& utf8) {
    ed.lines.clear();
    ed.fmt_lines.clear();
    ed.pagebreak_lines.clear();
    std::mt19937 rng(7);
    std::istringstream in(utf8);
    std::string raw;
    while (std::getline(in, raw)) {
        Text line = utf8_decode_replace(raw);
        SpanList spans;
        int start = 0;
        for (int i = 0; i <= static_cast<int>(line.size()); ++i) {
            if (i == static_cast<int>(line.size()) || line[i] == U' ') {
                if (i > start && rng() % 20 == 0) spans.push_back({start, i, static_cast<int>(rng() % 3) + 1});
                start = i + 1;
            }
        }
        if (line.starts_with(U"# ") && !ed.lines.empty()) ed.pagebreak_lines.insert(static_cast<int>(ed.lines.size()));
        ed.lines.push_back(std::move(line));
        ed.fmt_lines.push_back(std::move(spans));
    }
    if (ed.lines.empty()) {
        ed.lines.emplace_back();
        ed.fmt_lines.emplace_back();
    }
    ed.cy = ed.cx = 0;
    ed._undo_stack.clear();
    ed._redo_stack.clear();
}

struct Timing {
    double median_us;
    double mean_us;
};

// Types `count` characters in the middle of a mid-document line.
Timing keystrokes(Editor& ed, int count) {
    ed.cy = static_cast<int>(ed.lines.size()) / 2;
    ed.cx = static_cast<int>(ed.lines[ed.cy].size()) / 2;
    std::vector<double> us;
    us.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto t0 = Clock::now();
        ed.insert_char(i % 7 == 6 ? U' ' : static_cast<char32_t>(U'a' + i % 26));
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    double mean = 0;
    for (double u : us) mean += u;
    mean /= us.size();
    std::nth_element(us.begin(), us.begin() + us.size() / 2, us.end());
    return {us[us.size() / 2], mean};
}

size_t heap_in_use() { return mallinfo2().uordblks; }

std::string read_file(const char* path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        std::fprintf(stderr, "cannot read %s\n", path);
        std::exit(2);
    }
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Median and largest of a set of times.
std::pair<double, double> median_max(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.back()};
}

// A page (about 3,000 characters, with its spans and page breaks) copied from
// the novel and pasted back at random places, each paste then undone: the
// edit alone, and with the frame drawn after it.
void paste_and_undo(Editor& ed, const std::string& novel) {
    // No clipboard program answers: the internal clipboard serves.
    sys_overrides().env["PATH"] = "/nonexistent";
    sys_overrides().env["WAYLAND_DISPLAY"] = std::nullopt;
    sys_overrides().env["DISPLAY"] = std::nullopt;
    load(ed, novel);
    int ey = static_cast<int>(ed.lines.size()) / 3;
    ed._sel_anchor = Pos{ey, 0};
    size_t chars = 0;
    while (ey + 1 < static_cast<int>(ed.lines.size()) && chars + ed.lines[ey].size() < 3000) {
        chars += ed.lines[ey++].size() + 1;
    }
    ed.cy = ey;
    ed.cx = static_cast<int>(std::min<size_t>(ed.lines[ey].size(), 3000 - chars));
    ed.do_copy();
    size_t page = 0;
    for (const auto& piece : Editor::_internal_clipboard) page += piece.size() + 1;
    auto frame = [&] {
        ed._ensure_cursor_visible();
        ed.draw();
    };
    frame();
    std::mt19937 rng(3);
    std::vector<double> paste, paste_frame, undo, undo_frame;
    for (int i = 0; i < 30; ++i) {
        ed.cy = static_cast<int>(rng() % ed.lines.size());
        ed.cx = static_cast<int>(ed.lines[ed.cy].size()) / 2;
        auto t0 = Clock::now();
        ed.do_paste();
        paste.push_back(ms_since(t0));
        frame();
        paste_frame.push_back(ms_since(t0));
        t0 = Clock::now();
        ed.do_undo();
        undo.push_back(ms_since(t0));
        frame();
        undo_frame.push_back(ms_since(t0));
    }
    std::printf("paste of a page (%zu characters, %zu lines), 30 times   median      max\n", page - 1,
                Editor::_internal_clipboard.size());
    for (auto [name, v] : {std::pair{"  paste", &paste}, {"  paste and its frame", &paste_frame},
                           {"  undo", &undo}, {"  undo and its frame", &undo_frame}}) {
        auto [med, max] = median_max(*v);
        std::printf("%-46s %7.2f ms %7.2f ms\n", name, med, max);
    }
}


long long resident() {
    std::ifstream f("/proc/self/statm");
    long long pages = 0, rss = 0;
    f >> pages >> rss;
    return rss * 4096;
}

// Replace All of the commonest letter by three of it: its time, and the
// memory it takes at its peak against the text of its result.
void replace_all(Editor& ed, FakeScreen& screen, const std::string& novel) {
    load(ed, novel);
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const long long before = resident();
    screen.push_keys("e\reee\r");
    auto t0 = Clock::now();
    ed.do_replace();
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    const long long grown = peak_resident_bytes() - before;
    long long result = 0;
    for (const auto& l : ed.lines) result += static_cast<long long>(utf8_encoded_size(l)) + 1;
    std::printf("Replace All 'e' -> 'eee': %.0f ms; %s; peak memory grew %.1f MB for a result of %.1f MB (%.1fx)\n",
                ms, utf8_encode(ed.message).c_str(), grown / 1e6, result / 1e6, double(grown) / double(result));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s NOVEL.txt\n", argv[0]);
        return 2;
    }
    const std::string novel = read_file(argv[1]);
    std::string page;
    {
        // One page: the novel's first 40 lines, cut to about 60 characters each.
        std::istringstream in(novel);
        std::string l;
        for (int i = 0; i < 40 && std::getline(in, l); ++i) page += l.substr(0, 60) + "\n";
    }
    FakeScreen screen(24, 80);
    Editor ed(&screen, std::nullopt);
    replace_all(ed, screen, novel);

    const int keys = 5000;
    load(ed, page);
    keystrokes(ed, 500);  // warm up
    load(ed, page);
    Timing small = keystrokes(ed, keys);
    load(ed, novel);
    size_t chars = 0;
    for (const auto& l : ed.lines) chars += l.size();
    std::printf("document: %zu lines, %zu characters, %zu page breaks\n", ed.lines.size(), chars,
                ed.pagebreak_lines.size());
    Timing big = keystrokes(ed, keys);
    std::printf("per keystroke (edit and undo record)   median     mean\n");
    std::printf("  one-page document                 %7.2f us %7.2f us\n", small.median_us, small.mean_us);
    std::printf("  novel                             %7.2f us %7.2f us\n", big.median_us, big.mean_us);
    std::printf("  novel / one page (median)         %7.2fx\n", big.median_us / small.median_us);

    // Two hundred bulk edits: page breaks and line deletions all over the novel.
    load(ed, novel);
    size_t base = heap_in_use();
    std::mt19937 rng(11);
    auto t0 = Clock::now();
    for (int i = 0; i < 200; ++i) {
        ed.cy = static_cast<int>(rng() % ed.lines.size());
        if (i % 2 == 0) {
            ed.cx = (i % 4 == 0) ? 0 : static_cast<int>(ed.lines[ed.cy].size()) / 2;
            ed.insert_pagebreak();
        } else {
            ed.cx = 0;
            ed.delete_line();
        }
    }
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    size_t with_history = heap_in_use();
    ed._undo_stack.clear();
    malloc_trim(0);
    size_t without_history = heap_in_use();
    std::printf("200 bulk edits: %.1f ms each; undo memory %.2f MB (heap growth %.2f MB)\n", ms / 200,
                (static_cast<double>(with_history) - without_history) / 1e6,
                (static_cast<double>(with_history) - base) / 1e6);

    // Forty whole-document bold toggles: their records hold how the bit ran,
    // not the text, so together they must cost less than the document.
    ed._undo_stack.clear();
    ed._redo_stack.clear();
    ed.lines = {Text()};
    ed.fmt_lines = {SpanList()};
    malloc_trim(0);
    const size_t empty = heap_in_use();
    load(ed, novel);
    ed._invalidate_map();
    malloc_trim(0);
    const size_t document = heap_in_use() - empty;
    t0 = Clock::now();
    for (int i = 0; i < 40; ++i) {
        ed._sel_anchor = Pos{0, 0};
        ed.cy = static_cast<int>(ed.lines.size()) - 1;
        ed.cx = static_cast<int>(ed.lines[ed.cy].size());
        ed._apply_fmt_to_selection(FMT_BOLD);
    }
    ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    with_history = heap_in_use();
    ed._undo_stack.clear();
    malloc_trim(0);
    without_history = heap_in_use();
    const double toggles = static_cast<double>(with_history) - static_cast<double>(without_history);
    std::printf("40 whole-document bold toggles: %.1f ms each; undo memory %.2f MB against the document's %.2f MB "
                "(budget: less) %s\n",
                ms / 40, toggles / 1e6, static_cast<double>(document) / 1e6,
                toggles < static_cast<double>(document) ? "ok" : "OVER");

    paste_and_undo(ed, novel);
    return 0;
}
