// An editor on a fake screen with a document built from UTF-8 lines, spans
// and page breaks, and a temporary HOME so nothing touches the user's files.
#pragma once

#include "core/editor.h"
#include "core/whitespace.h"
#include "support/fake_screen.h"
#include "platform/utf8.h"
#include "../support/plain_terminal.h"
#include "../support/temp_home.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

struct Doc {
    std::vector<std::string> lines{""};
    std::vector<SpanList> fmt;  // empty: no spans at all
    std::set<int> pbl;
};

class EditTest : public ::testing::Test {
protected:
    TempHome home;
    PlainTerminal plain_terminal;
    EditTest() : screen(24, 80), ed(&screen, std::nullopt) {}

    void load(const Doc& d) {
        ed.lines.clear();
        for (const auto& l : d.lines) ed.lines.push_back(T(l));
        ed.fmt_lines = d.fmt.empty() ? std::vector<SpanList>(ed.lines.size()) : d.fmt;
        ed.pagebreak_lines = d.pbl;
        ed.cy = ed.cx = 0;
        ed._invalidate_map();
    }
    void load(std::vector<std::string> lines) { load(Doc{std::move(lines), {}, {}}); }
    void at(int y, int x) {
        ed.cy = y;
        ed.cx = x;
    }
    std::vector<std::string> text() const {
        std::vector<std::string> out;
        for (const auto& l : ed.lines) out.push_back(utf8_encode(l));
        return out;
    }
    std::string msg() const { return utf8_encode(ed.message); }
    void type(const std::string& s) {
        for (char32_t c : T(s)) ed.insert_char(c);
    }

    FakeScreen screen;
    Editor ed;
};

// The document invariants every edit keeps.
inline void expect_invariants(const Editor& ed) {
    ASSERT_FALSE(ed.lines.empty());
    ASSERT_EQ(ed.lines.size(), ed.fmt_lines.size());
    int n = static_cast<int>(ed.lines.size());
    for (int i = 0; i < n; ++i) {
        for (const auto& sp : ed.fmt_lines[i]) {
            EXPECT_TRUE(0 <= sp.start && sp.start < sp.end && sp.end <= static_cast<int>(ed.lines[i].size()))
                << "line " << i << " span " << sp.start << "-" << sp.end;
            EXPECT_NE(sp.flags, 0);
        }
    }
    for (int p : ed.pagebreak_lines) EXPECT_TRUE(p >= 0 && p < n) << "page break " << p;
    for (int h : ed._folded_chapters) {
        EXPECT_TRUE(h >= 0 && h < n && ed.lines[h].starts_with(U"# ")) << "fold " << h;
    }
    ASSERT_TRUE(ed.cy >= 0 && ed.cy < n);
    EXPECT_TRUE(ed.cx >= 0 && ed.cx <= static_cast<int>(ed.lines[ed.cy].size()));
}

// The screen map and word count an editor keeps, with the chunks and counts
// it keeps for them, against what a new editor of the same width builds from
// the same document.
inline void expect_map_as_built_fresh(Editor& ed) {
    const std::vector<ScreenRow> rows = ed._build_screen_map();
    const long long words = ed._word_count();
    FakeScreen screen(24, ed.cols());
    Editor fresh(&screen, std::nullopt);
    fresh.lines = ed.lines;
    fresh.fmt_lines = ed.fmt_lines;
    fresh.pagebreak_lines = ed.pagebreak_lines;
    fresh._folded_chapters = ed._folded_chapters;
    fresh._invalidate_map();
    EXPECT_EQ(rows, fresh._build_screen_map());
    EXPECT_EQ(ed._sm_lines, fresh._sm_lines);
    EXPECT_EQ(ed._sm_line_starts, fresh._sm_line_starts);
    EXPECT_EQ(ed._sep_prefix, fresh._sep_prefix);
    EXPECT_EQ(words, fresh._word_count());
    EXPECT_EQ(ed._line_words, fresh._line_words);
    if (ed._wrap_cache_valid) {
        ASSERT_EQ(ed._wrap_cache.size(), ed.lines.size());
        for (size_t i = 0; i < ed.lines.size(); ++i)
            EXPECT_EQ(ed._wrap_cache[i], Editor::_chunks_for_line(ed.lines[i], ed._text_width())) << "line " << i;
    }
}
