#include "support/fake_screen.h"
#include "platform/utf8.h"
#include "layout/cells.h"
#include "tables/cell_widths.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <set>

namespace {

const Text ACUTE = U"\u0301";  // combining acute accent
const Text ZWJ = U"\u200d";
const Text RLO = U"\u202e";  // right-to-left override
const Text SMILE = U"\U0001F600";

}  // namespace

// The checked-in table says what the C library says, character for character;
// when the C library's Unicode data moves on, regenerate the table.
TEST(CellWidths, TableMatchesTheCLibrary) {
    const char* old = std::setlocale(LC_CTYPE, nullptr);
    std::string saved = old ? old : "C";
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
    int mismatches = 0;
    for (char32_t c = 0x20; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        int want = ::wcwidth(static_cast<wchar_t>(c));
        if (terminal_width(c) != want && ++mismatches <= 5)
            ADD_FAILURE() << std::hex << "U+" << static_cast<unsigned>(c) << ": table " << terminal_width(c)
                          << ", wcwidth " << want;
    }
    std::setlocale(LC_CTYPE, saved.c_str());
    EXPECT_EQ(mismatches, 0) << "run scripts/gen_cell_widths.py again";
    EXPECT_EQ(terminal_width(0xD800), -1);
    EXPECT_EQ(terminal_width(0x110000), -1);
}

TEST(Cells, WidthsAndWhatTheTerminalIsGiven) {
    struct Case {
        const char* name;
        Text text;
        int cells;
        Text shown;
    };
    const Case cases[] = {
        {"ascii", U"Cafe", 4, U"Cafe"},
        {"empty", U"", 0, U""},
        {"decomposed accent joins its letter", U"Cafe" + ACUTE, 4, U"Cafe" + ACUTE},
        {"cjk", U"中文", 4, U"中文"},
        {"hangul and kana", U"한국어ひら", 10, U"한국어ひら"},
        {"hindi vowel signs", U"हिन्दी", 5, U"हिन्दी"},
        {"emoji", SMILE + U"!", 3, SMILE + U"!"},
        {"zero-width joiner is never sent", SMILE + ZWJ + SMILE, 4, SMILE + SMILE},
        {"zero-width space rides along", U"a\u200bb", 2, U"a\u200bb"},
        {"mark at the start stands on a space", ACUTE + U"a", 2, U" " + ACUTE + U"a"},
        {"two marks at the start share one space", ACUTE + ACUTE, 1, U" " + ACUTE + ACUTE},
        {"mark after a control picture", U"\x01" + ACUTE, 2, U"\u2401 " + ACUTE},
        {"tab is a space", U"a\tb", 3, U"a b"},
        {"NUL and DEL", Text(1, U'\0') + U"\x7f", 2, U"\u2400\u2421"},
        {"C1 control and line separator", U"\u0085\u2028", 2, U"\ufffd\ufffd"},
        {"unassigned code point", U"\u0378", 1, U"\ufffd"},
        {"direction override is never sent", U"ab" + RLO + U"cd", 4, U"abcd"},
        {"override at the start, then a mark", RLO + ACUTE, 1, U" " + ACUTE},
        {"surrogate", Text(1, char32_t(0xD800)), 1, U"\ufffd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text_cells(c.text), c.cells);
        Text shown = display_cells(c.text);
        EXPECT_EQ(shown, c.shown);
        // What is shown is already safe: showing it again changes nothing.
        EXPECT_EQ(display_cells(shown), shown);
        EXPECT_EQ(text_cells(shown), c.cells);
    }
}

TEST(Cells, CutAndColumnNeverSplitACharacter) {
    const Text mixed = U"a中" + ACUTE + U"b" + SMILE + U"c";  // cells: a=0, 中=1-2, b=3, emoji=4-5, c=6
    struct Case {
        int width;
        size_t keep;
    };
    for (Case c : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{3, 3}, Case{4, 4}, Case{5, 4}, Case{6, 5}, Case{7, 6},
                   Case{9, 6}})
        EXPECT_EQ(cut_to_cells(mixed, c.width), c.keep) << "width " << c.width;

    const int column[] = {0, 1, 1, 3, 4, 6, 7};  // the mark stands on its base's cell
    for (size_t pos = 0; pos <= mixed.size(); ++pos) EXPECT_EQ(cell_column(mixed, pos), column[pos]) << pos;
    EXPECT_EQ(cell_column(ACUTE + U"x", 0), 0);
    EXPECT_EQ(cell_column(ACUTE + U"x", 1), 1);
}

TEST(Cells, FitCutsAndPadsToExactlyTheWidth) {
    struct Case {
        Text text;
        int width;
        Text want;
    };
    const Case cases[] = {
        {U"日本.txt", 8, U"日本.txt"},
        {U"日本.txt", 3, U"日 "},  // the second ideograph would cross the edge
        {U"日本.txt", 1, U" "},
        {U"日本.txt", 0, U""},
        {U"ab", 5, U"ab   "},
        {U"e" + ACUTE + U"x", 1, U"e" + ACUTE},
        {U"a\nb", 3, U"a\u240ab"},
    };
    for (const Case& c : cases) {
        Text got = fit_cells(c.text, c.width);
        EXPECT_EQ(got, c.want) << c.width;
        EXPECT_EQ(text_cells(got), c.width);
    }
}

// A path too long for its room keeps its first component and as many last
// ones as fit, "…" marking what was left out; where not even that fits, the
// end of its last name. Never half a character, never a mark without its base.
TEST(Cells, LongPathsAreShortenedInTheMiddle) {
    const Text path = U"/tmp/aaaa/bbbb/0042/v.txt";  // 25 cells
    struct Case {
        Text path;
        int width;
        Text want;
    };
    const Case cases[] = {
        {path, 40, path},
        {path, 25, path},
        {path, 24, U"/tmp/…/bbbb/0042/v.txt"},
        {path, 17, U"/tmp/…/0042/v.txt"},
        {path, 16, U"/tmp/…/v.txt"},
        {path, 12, U"/tmp/…/v.txt"},
        {path, 11, U"…/v.txt"},
        {path, 7, U"…/v.txt"},
        {path, 6, U"…v.txt"},
        {path, 3, U"…xt"},
        {path, 1, U"…"},
        {path, 0, U""},
        {U"docs/aaaa/bbbb/v.txt", 12, U"docs/…/v.txt"},
        {U"/a-single-long-name.txt", 10, U"…-name.txt"},
        {U"/tmp/x/文書文書.txt", 14, U"…/文書文書.txt"},
        {U"/tmp/x/文書文書.txt", 12, U"…書文書.txt"},
        {U"/tmp/x/文書文書.txt", 7, U"…書.txt"},
        {U"/tmp/x/文書文書.txt", 6, U"….txt"},  // half of 書 would not do
        {U"/tmp/x/abce" + ACUTE + U".txt", 6, U"…e" + ACUTE + U".txt"},
        {U"/tmp/x/abce" + ACUTE + U".txt", 5, U"….txt"},  // the accent goes with its letter
    };
    for (const Case& c : cases) {
        const Text got = elide_path(c.path, c.width);
        EXPECT_EQ(utf8_encode(got), utf8_encode(c.want)) << utf8_encode(c.path) << " in " << c.width;
        EXPECT_LE(text_cells(got), std::max(c.width, 0));
    }
}

TEST(Cells, CellUnderTheCursor) {
    const Text t = U"a中b";
    EXPECT_EQ(cell_at(t, 0, 4), U"a");
    EXPECT_EQ(cell_at(t, 1, 4), U"中");
    EXPECT_EQ(cell_at(t, 1, 2), U" ");  // would cross the edge
    EXPECT_EQ(cell_at(t, 2, 4), U" ");  // the second half
    EXPECT_EQ(cell_at(t, 3, 4), U"b");
    EXPECT_EQ(cell_at(t, 4, 9), U" ");
    EXPECT_EQ(cell_at(U"e" + ACUTE, 0, 1), U"e" + ACUTE);
    for (auto [x, start] : {std::pair{0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 4}, {7, 7}}) EXPECT_EQ(cell_start(t, x), start) << x;
}

// On any text the helpers agree with each other and with the terminal: what
// is drawn takes exactly the cells counted, the cut and the cursor column fall
// on cluster boundaries, and nothing a terminal would act on is ever sent.
TEST(Cells, HelpersAgreeWithTheTerminalOnRandomText) {
    const Text pool = U"ab 中한😀\u0301\u0301\u200b\u200d\u202e\u093f\x01\t\x7f\u0085\u0378é─";
    unsigned seed = 99;
    auto rnd = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    for (int iter = 0; iter < 3000; ++iter) {
        Text t;
        const int len = rnd() % 24;
        for (int i = 0; i < len; ++i) t += pool[rnd() % pool.size()];
        SCOPED_TRACE(utf8_encode(t));
        const int cells = text_cells(t);
        const Text shown = display_cells(t);
        for (char32_t c : shown) {
            EXPECT_TRUE(c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0)) << std::hex << static_cast<unsigned>(c);
            EXPECT_TRUE(c != 0x200D && !(c >= 0x202A && c <= 0x202E));
        }
        FakeScreen screen(2, 60);
        screen.addstr(0, 0, shown);
        EXPECT_EQ(screen.cursor_x(), cells);

        std::set<size_t> starts = {t.size()};
        for (CellWalker w(t); !w.done();) starts.insert(w.next().pos);
        for (int width = 0; width <= cells; ++width) {
            const size_t keep = cut_to_cells(t, width);
            EXPECT_TRUE(starts.count(keep));
            EXPECT_LE(text_cells(std::u32string_view(t).substr(0, keep)), width);
            EXPECT_EQ(text_cells(fit_cells(t, width)), width);
        }
        int last = 0;
        for (size_t pos = 0; pos <= t.size(); ++pos) {
            const int col = cell_column(t, pos);
            EXPECT_GE(col, last);
            EXPECT_LE(col, cells);
            last = col;
        }
        EXPECT_EQ(cell_column(t, t.size()), cells);
    }
}

TEST(Cells, APileOfMarksStaysOneCell) {
    const Text pile = U"e" + Text(100000, U'\u0301');
    EXPECT_EQ(text_cells(pile), 1);
    EXPECT_LT(display_cells(pile).size(), 16u);
}
