#include "layout/cells.h"

#include <climits>

namespace {

enum class Kind { Narrow, Wide, Joins, Hidden, Substitute };

// Zero-width characters never sent: direction controls can reorder the whole
// row, and terminals disagree on whether a joiner pulls the next character
// into its cell (every later column would then be off by its width).
constexpr int MAX_MARKS = 8;

bool never_sent(char32_t c) {
    return c == 0x061C || c == 0x200D || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

Kind kind_of(char32_t c) {
    if (c >= 0x20 && c < 0x7F) return Kind::Narrow;
    switch (terminal_width(c)) {
        case 0: return never_sent(c) ? Kind::Hidden : Kind::Joins;
        case 1: return Kind::Narrow;
        case 2: return Kind::Wide;
        default: return Kind::Substitute;
    }
}

char32_t substitute(char32_t c) {
    if (c == U'\t') return U' ';
    if (c < 0x20) return 0x2400 + c;  // the control pictures: NUL shows as U+2400
    if (c == 0x7F) return 0x2421;
    return 0xFFFD;
}

}  // namespace

CellCluster CellWalker::next_slow() {
    CellCluster cl{pos_, 0, 0};
    const size_t n = text_.size();
    if (pos_ >= n) return cl;
    char32_t c = text_[pos_];
    Kind k = kind_of(c);
    bool has_base = true;
    switch (k) {
        case Kind::Narrow: cl.cells = 1; break;
        case Kind::Wide: cl.cells = 2; break;
        case Kind::Joins: cl.cells = 1; break;  // on a space of its own
        case Kind::Hidden: has_base = false; break;
        case Kind::Substitute: cl.cells = 1; has_base = false; break;
    }
    size_t i = pos_ + 1;
    while (i < n) {
        Kind m = kind_of(text_[i]);
        if (m == Kind::Hidden || (m == Kind::Joins && has_base)) {
            ++i;
        } else {
            break;
        }
    }
    cl.len = i - pos_;
    pos_ = i;
    return cl;
}

int text_cells(std::u32string_view text) {
    int cells = 0;
    for (CellWalker w(text); !w.done();) {
        w.skip_simple(text.size(), INT_MAX, cells);
        if (!w.done()) cells += w.next().cells;
    }
    return cells;
}

void append_cluster(Text& out, std::u32string_view text, const CellCluster& cl) {
    char32_t c = text[cl.pos];
    if (cl.len == 1 && is_plain_narrow(c)) {
        out += c;
        return;
    }
    Kind k = kind_of(c);
    if (k == Kind::Substitute) out += substitute(c);
    else if (k == Kind::Joins) out += U' ';
    // A terminal cell holds a few marks at most; a pile of thousands on one
    // letter must not make every frame long.
    int marks = 0;
    for (size_t i = cl.pos; i < cl.pos + cl.len && marks < MAX_MARKS; ++i) {
        char32_t d = text[i];
        if (i == cl.pos ? k != Kind::Substitute && k != Kind::Hidden : kind_of(d) == Kind::Joins) {
            out += d;
            if (i > cl.pos || k == Kind::Joins) ++marks;
        }
    }
}

size_t cut_to_cells(std::u32string_view text, int width) {
    int cells = 0;
    CellWalker w(text);
    while (!w.done()) {
        size_t at = w.pos();
        CellCluster cl = w.next();
        if (cells + cl.cells > width) return at;
        cells += cl.cells;
    }
    return text.size();
}

int cell_column(std::u32string_view text, size_t pos) {
    int cells = 0;
    for (CellWalker w(text); !w.done();) {
        w.skip_simple(pos > w.pos() ? pos - w.pos() : 0, INT_MAX, cells);
        if (w.done()) break;
        CellCluster cl = w.next();
        if (pos < cl.pos + cl.len) return cells;
        cells += cl.cells;
    }
    return cells;
}

void append_display(Text& out, std::u32string_view text) {
    for (CellWalker w(text); !w.done();) append_cluster(out, text, w.next());
}

Text display_cells(std::u32string_view text) {
    Text out;
    out.reserve(text.size());
    append_display(out, text);
    return out;
}

Text fit_cells(std::u32string_view text, int width) {
    if (width <= 0) return Text();
    size_t keep = cut_to_cells(text, width);
    Text out;
    out.reserve(static_cast<size_t>(width));
    append_display(out, text.substr(0, keep));
    int used = text_cells(text.substr(0, keep));
    out.append(static_cast<size_t>(width - used), U' ');
    return out;
}

Text cell_at(std::u32string_view text, int x, int width) {
    int cells = 0;
    for (CellWalker w(text); !w.done() && cells <= x;) {
        CellCluster cl = w.next();
        if (cells == x && cl.cells > 0) {
            if (x + cl.cells > width) break;
            return display_cells(text.substr(cl.pos, cl.len));
        }
        cells += cl.cells;
    }
    return U" ";
}

int cell_start(std::u32string_view text, int x) {
    int cells = 0;
    for (CellWalker w(text); !w.done();) {
        const int c = w.next().cells;
        if (x < cells + c) return cells;
        cells += c;
        if (cells > x) break;
    }
    return x;
}

namespace {

// The code point where the longest run of whole clusters that ends the text
// and fits in `width` cells begins.
size_t tail_in_cells(std::u32string_view text, int width) {
    int rest = text_cells(text);
    for (CellWalker w(text); !w.done();) {
        if (rest <= width) return w.pos();
        rest -= w.next().cells;
    }
    return text.size();
}

}  // namespace

Text elide_path(std::u32string_view path, int width) {
    constexpr std::u32string_view CUT = U"…";
    if (width <= 0) return Text();
    if (text_cells(path) <= width) return Text(path);
    const size_t last = path.rfind(U'/');
    // The first component, with the root's "/" before it, and then the last
    // components, back from the end while they fit.
    const size_t first_end = path.find(U'/', path.find_first_not_of(U'/'));
    if (last != std::u32string_view::npos && first_end < last) {
        const int room = width - text_cells(path.substr(0, first_end)) - 2;  // "/…"
        size_t from = std::u32string_view::npos;  // the "/" the kept end starts with
        int used = 0;
        for (size_t slash = last, next = path.size(); slash > first_end; slash = path.rfind(U'/', slash - 1)) {
            used += text_cells(path.substr(slash, next - slash));
            if (used > room) break;
            from = slash;
            next = slash;
        }
        if (from != std::u32string_view::npos)
            return Text(path.substr(0, first_end)) + U"/" + Text(CUT) + Text(path.substr(from));
    }
    const std::u32string_view name = last == std::u32string_view::npos ? path : path.substr(last + 1);
    if (last != std::u32string_view::npos && text_cells(name) + 2 <= width) return Text(CUT) + U"/" + Text(name);
    return Text(CUT) + Text(name.substr(tail_in_cells(name, width - 1)));
}
