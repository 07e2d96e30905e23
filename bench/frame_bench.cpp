// Keystroke-to-frame time: type characters, or press Enter, in the middle of a
// document and draw a frame after each, in a long novel and in a one-page
// document, with no chapter folded and with one.
//   frame_bench NOVEL.txt [MORE.txt ...]
// Each file is measured as given and as its first page; the ratio of the
// medians shows whether a keystroke's cost grows with the document. Enter with
// a chapter folded rebuilds the map's rows; its ratio to Enter without folds
// shows whether the rebuild still wraps or counts lines that did not change.
#include "support/temp_dir.h"
#include "core/editor.h"
#include "support/fake_screen.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<Text> read_lines(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    Text all = utf8_decode_replace(ss.str());
    std::vector<Text> lines;
    size_t start = 0;
    for (size_t i = 0; i <= all.size(); ++i) {
        if (i == all.size() || all[i] == U'\n') {
            lines.push_back(all.substr(start, i - start));
            start = i + 1;
        }
    }
    if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
    return lines;
}

// About one page: the first lines up to 500 words.
std::vector<Text> first_page(const std::vector<Text>& lines) {
    std::vector<Text> page;
    size_t words = 0;
    for (const Text& l : lines) {
        page.push_back(l);
        words += std::count(l.begin(), l.end(), U' ') + 1;
        if (words >= 500) break;
    }
    return page;
}

struct Result {
    double median_us, p90_us;
};

// Median time of one main-loop pass: a typed character or Enter (the edit, its
// undo record, the map patch or rebuild) and the frame drawn for it.
Result measure(const std::vector<Text>& doc, bool fold_a_chapter, bool enter, int keystrokes) {
    FakeScreen screen(24, 80);
    Editor ed(&screen, std::nullopt);
    ed.lines = doc;
    ed.fmt_lines.assign(doc.size(), SpanList());
    for (size_t i = 0; i < doc.size(); ++i)
        if (i > 0 && doc[i].rfind(U"# ", 0) == 0) ed.pagebreak_lines.insert(static_cast<int>(i));
    if (fold_a_chapter)
        for (size_t i = 0; i < doc.size(); ++i)
            if (doc[i].rfind(U"# ", 0) == 0) {
                ed._folded_chapters.insert(static_cast<int>(i));
                break;
            }
    // Type into the longest line near the middle, starting in its middle.
    int cy = static_cast<int>(doc.size() / 2);
    for (int i = cy; i < static_cast<int>(doc.size()) && i < cy + 50; ++i)
        if (doc[i].size() > doc[cy].size()) cy = i;
    ed.cy = cy;
    ed.cx = static_cast<int>(doc[cy].size() / 2);
    ed._invalidate_map();
    screen.push_key('x');
    ed._pass();  // the first frame builds the whole map

    std::vector<double> times;
    times.reserve(keystrokes);
    for (int k = 0; k < keystrokes; ++k) {
        screen.push_key(enter ? 13 : k % 6 == 5 ? ' ' : 'x');
        auto t0 = std::chrono::steady_clock::now();
        ed._pass();  // draws the frame of the previous key, then takes this one
        auto t1 = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    const bool reached = enter ? ed.lines.size() == doc.size() + keystrokes
                               : ed.lines[cy].size() == doc[cy].size() + keystrokes + 1;
    if (!reached) std::fprintf(stderr, "frame_bench: the keys did not all reach the document\n");
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times[times.size() * 9 / 10]};
}

}  // namespace

int main(int argc, char** argv) {
    // Keep the benchmark out of the user's configuration.
    TempDir home;
    setenv("HOME", home.path().c_str(), 1);
    if (argc < 2) {
        std::fprintf(stderr, "usage: frame_bench NOVEL.txt [MORE.txt ...]\n");
        return 2;
    }
    std::printf("%-34s %9s %12s %12s %12s %12s %7s\n", "document", "lines", "page med us", "page p90 us",
                "doc med us", "doc p90 us", "ratio");
    for (int a = 1; a < argc; ++a) {
        std::vector<Text> doc = read_lines(argv[a]);
        std::vector<Text> page = first_page(doc);
        std::string base = argv[a];
        base = base.substr(base.size() > 22 ? base.size() - 22 : 0);
        for (bool enter : {false, true}) {
            // Each Enter adds a line: fewer of them keep the document the novel.
            const int keystrokes = enter ? 1000 : 3000;
            double unfolded_us = 0;
            for (bool fold : {false, true}) {
                Result small = measure(page, fold, enter, keystrokes);
                Result big = measure(doc, fold, enter, keystrokes);
                std::string name = base + (enter ? " Enter" : "") + (fold ? " +fold" : "");
                std::printf("%-34s %9zu %12.2f %12.2f %12.2f %12.2f %7.2f\n", name.c_str(), doc.size(),
                            small.median_us, small.p90_us, big.median_us, big.p90_us,
                            big.median_us / small.median_us);
                if (fold)
                    std::printf("%-34s %62.2f\n", "  doc folded / doc unfolded", big.median_us / unfolded_us);
                unfolded_us = big.median_us;
            }
        }
    }
    return 0;
}
