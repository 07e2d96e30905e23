// Screen cells of text. The document counts code points; everything that
// lays text out on the screen or draws it counts cells through these helpers,
// so that rows, bars and the cursor agree with what the terminal shows.
//
// Text is drawn in clusters: a character with the combining and zero-width
// characters after it, which the terminal draws inside its cell. A wide
// character takes two cells; a tab shows as a space; control characters and
// anything a terminal cannot draw show as a one-cell substitute; direction
// controls and the zero-width joiner are never sent (the terminal could
// reorder its row or join two characters into one cell). A combining
// character with nothing to join (at the start of the text, after a
// substitute) is drawn on a space of its own, so it never joins something else.
#pragma once

#include "core/types.h"
#include "tables/cell_widths.h"

#include <string_view>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Code points [pos, pos + len) drawn together in `cells` cells (0 only for
// characters never sent with nothing before them).
struct CellCluster {
    size_t pos = 0, len = 0;
    int cells = 0;
};

// Walks text cluster by cluster from a cluster boundary.
class CellWalker {
public:
    explicit CellWalker(std::u32string_view text, size_t pos = 0) : text_(text), pos_(pos) {}
    bool done() const { return pos_ >= text_.size(); }
    size_t pos() const { return pos_; }
    CellCluster next() {
        // A plain character followed by another (or nothing): one cell, alone.
        const size_t p = pos_;
        if (is_plain_narrow(text_[p]) && (p + 1 == text_.size() || is_plain_narrow(text_[p + 1]))) {
            ++pos_;
            return {p, 1, 1};
        }
        return next_slow();
    }

    // Steps over characters drawn as themselves in one or two cells with no
    // mark after them, up to `max_chars` code points and `max_cells` cells;
    // adds their cells to `cells` and returns how many code points. Most text
    // is nothing else, so counting it this way skips the cluster rules.
    size_t skip_simple(size_t max_chars, int max_cells, int& cells) {
        const size_t start = pos_, n = text_.size();
        const size_t stop = max_chars < n - start ? start + max_chars : n;
        size_t q = start;
        int used = 0;
        while (q < stop && used < max_cells) {
            // Plain one-cell characters in a tight loop ...
            const size_t room = static_cast<size_t>(max_cells - used);
            const size_t lim = room < stop - q ? q + room : stop;
            const size_t r = q;
            while (q < lim) {
                if (q + 8 <= lim && plain_narrow8(text_.data() + q)) {
                    q += 8;
                } else if (is_plain_narrow(text_[q])) {
                    ++q;
                } else {
                    break;
                }
            }
            used += static_cast<int>(q - r);
            if (q >= lim) break;
            // ... and any other character drawn as itself with nothing after it.
            const int w = terminal_width(text_[q]);
            if (w <= 0 || used + w > max_cells || (q + 1 < n && terminal_width(text_[q + 1]) == 0)) break;
            used += w;
            ++q;
        }
        if (q > start && q < n && terminal_width(text_[q]) == 0) {
            --q;  // a plain letter that a mark belongs to: leave it to its cluster
            --used;
        }
        pos_ = q;
        cells += used;
        return q - start;
    }

private:
    CellCluster next_slow();
    // Eight characters of printable ASCII at once, without branches, so the
    // compiler can use vector compares on long runs of plain text.
    static bool plain_narrow8(const char32_t* p) {
#ifdef __SSE2__
        const __m128i space = _mm_set1_epi32(0x20), span = _mm_set1_epi32(0x5F), below = _mm_set1_epi32(-1);
        __m128i a = _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), space);
        __m128i b = _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4)), space);
        // Code points stay below 2^31, so signed compares do: 0 <= c - 0x20 < 0x5F.
        __m128i in_a = _mm_and_si128(_mm_cmplt_epi32(a, span), _mm_cmpgt_epi32(a, below));
        __m128i in_b = _mm_and_si128(_mm_cmplt_epi32(b, span), _mm_cmpgt_epi32(b, below));
        return _mm_movemask_epi8(_mm_and_si128(in_a, in_b)) == 0xFFFF;
#else
        unsigned outside = 0;  // printable ASCII only: one compare a character
        for (int k = 0; k < 8; ++k) outside |= static_cast<unsigned>(p[k] - 0x20u >= 0x5Fu);
        return outside == 0;
#endif
    }

    std::u32string_view text_;
    size_t pos_;
};

// Cells the whole text takes.
int text_cells(std::u32string_view text);
// Code points of the longest run of whole clusters from the start that fits
// in `width` cells.
size_t cut_to_cells(std::u32string_view text, int width);
// The cell, counted from the start of text, on which the character at pos is
// drawn: a combining character stands on its base's cell. pos may be
// text.size() (the cell after the text).
int cell_column(std::u32string_view text, size_t pos);
// What the terminal is given for the text: exactly text_cells(text) cells.
Text display_cells(std::u32string_view text);
void append_display(Text& out, std::u32string_view text);
// The same for one cluster that a CellWalker over text gave.
void append_cluster(Text& out, std::u32string_view text, const CellCluster& cl);
// The text cut to whole clusters within `width` cells and padded with spaces
// to exactly `width` cells, ready to draw.
Text fit_cells(std::u32string_view text, int width);
// A path shortened in the middle to `width` cells, its end kept: its first
// component and as many of its last ones as fit, "…" for what was left out
// ("/tmp/…/0042/v.txt"); else "…/" and the last component; else the last
// component's end after "…". Cut at whole clusters; a path that fits is
// given back as it is.
Text elide_path(std::u32string_view path, int width);
// What stands in the cell at column x of text drawn in `width` cells, for a
// cursor drawn in reverse: the cluster starting there when it fits, else a
// space.
Text cell_at(std::u32string_view text, int x, int width);
// The first cell of the character that covers column x (x itself where none
// does): a cursor held in the last column never stands on half a character.
int cell_start(std::u32string_view text, int x);
