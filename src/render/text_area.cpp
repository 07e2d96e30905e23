// The text area: the rows of the screen map in view, with bold, italic and the
// selection, the page-break rules and the end rule. Only rows in view are
// visited, so a frame costs the same in a one-page letter and in a novel.
#include "core/editor.h"
#include "layout/layout.h"
#include "layout/cells.h"
#include "tables/constants.h"

#include <algorithm>

namespace {

const Text PAGE_BREAK_LABEL = U"Page Break \u2500\u2500";
const Text END_LABEL = U"End \u2500\u2500";

struct Run {
    int a, b;
    FormatFlags flags;
};

int to_attr(FormatFlags f, bool selected) {
    int attr = ATTR_NORMAL;
    if (f & FMT_BOLD) attr |= ATTR_BOLD;
    if (f & FMT_ITALIC) attr |= ATTR_ITALIC;
    if (selected) attr |= ATTR_REVERSE;
    return attr;
}

}  // namespace

void Editor::_draw_text() {
    const std::vector<ScreenRow>& sm = _build_screen_map();
    const int n = static_cast<int>(sm.size());
    const int er = edit_rows();
    if (er <= 0) return;
    const int top = (_bar_state == 0 || _bar_state == 3) ? 1 : 0;
    const int width = _text_width();
    const int right = cols() - TEXT_MARGIN;
    const std::optional<SelectionRange> sel = _sel_range();

    auto draw_rule = [&](const Text& label, int y) {
        if (right <= TEXT_MARGIN) return;  // no column between the margins
        int d = std::max(0, width - static_cast<int>(label.size()) - 1);
        Text rule(d, RULE_CHAR);
        rule += U' ';
        rule += label;
        if (static_cast<int>(rule.size()) > width) rule.resize(width);
        stdscr->addstr(top + y, TEXT_MARGIN, rule, color_pair(PAIR_RULE) | ATTR_DIM);
    };

    auto draw_row = [&](const ScreenRow& row, int y) {
        const int ln = row.line;
        const int off = row.start;
        const Text text = _row_text(row);
        const int len = static_cast<int>(text.size());

        std::vector<Run> runs;
        if (ln >= 0 && ln < static_cast<int>(fmt_lines.size())) {
            for (const FormatSpan& sp : fmt_lines[ln]) {
                int a = std::max(sp.start, off) - off;
                int b = std::min(sp.end, off + len) - off;
                if (b > a) runs.push_back({a, b, sp.flags});
            }
        }
        // The selected columns of this row, [sel_start, sel_end), counted from
        // the row's start (empty when the row holds none of the selection).
        int sel_start = 0, sel_end = 0;
        if (sel && ln >= sel->start_line && ln <= sel->end_line) {
            int line_len = ln < static_cast<int>(lines.size()) ? static_cast<int>(lines[ln].size()) : 0;
            sel_start = (ln == sel->start_line ? sel->start_col : 0) - off;
            sel_end = (ln == sel->end_line ? sel->end_col : line_len) - off;
        }

        int x = TEXT_MARGIN;
        if (off > 0 && ln < static_cast<int>(lines.size()) && starts_with_marker(lines[ln])) {
            // Kept inside the margin even on a screen a few columns wide.
            stdscr->addstr(top + y, TEXT_MARGIN, Text(std::clamp(right - TEXT_MARGIN, 0, 2), U' '), ATTR_NORMAL);
            x = TEXT_MARGIN + 2;
        }
        // One piece per stretch of equal attributes, cluster by cluster: a
        // combining mark takes its base's attributes and a wide character
        // never crosses the margin.
        const std::u32string_view view(text);
        CellWalker walk(view);
        Text piece;
        while (!walk.done() && x < right) {
            const int j = static_cast<int>(walk.pos());
            FormatFlags flags = 0;
            int k = len;
            for (const Run& r : runs) {
                if (r.a <= j && j < r.b) {
                    flags |= r.flags;
                    k = std::min(k, r.b);
                } else if (r.a > j) {
                    k = std::min(k, r.a);
                }
            }
            bool selected = sel_start <= j && j < sel_end;
            if (selected)
                k = std::min(k, sel_end);
            else if (sel_start > j)
                k = std::min(k, sel_start);
            piece.clear();
            const int piece_x = x;
            while (!walk.done() && static_cast<int>(walk.pos()) < k) {
                const size_t at = walk.pos();
                const size_t run = walk.skip_simple(static_cast<size_t>(k - static_cast<int>(at)), right - x, x);
                piece.append(view.substr(at, run));
                if (walk.done() || static_cast<int>(walk.pos()) >= k || x >= right) break;
                if (run > 0) continue;
                const CellCluster cl = walk.next();
                if (x + cl.cells > right) {
                    x = right;  // a wide character that would cross the margin
                    break;
                }
                append_cluster(piece, view, cl);
                x += cl.cells;
            }
            if (!piece.empty()) stdscr->addstr(top + y, piece_x, piece, to_attr(flags, selected));
        }
    };

    int y = 0;
    int i = scroll_y;
    int rule_dropped_at = -1;
    if (_typewriter) {
        int r = _logical_to_screen_row(cy, cx, sm);
        int k = _count_separators(sm, scroll_y, r + 1);
        int t = std::max(0, er - 2);
        y = t - (r - scroll_y) - k;
        while (y < 0 && i < n) {
            if (_row_has_rule(sm[i])) {
                ++y;
                if (y == 0) {
                    rule_dropped_at = i;
                    break;
                }
            }
            ++y;
            ++i;
        }
    }

    for (; y < er; ++y, ++i) {
        if (y < 0) continue;  // above the area (a map shorter than its view top)
        if (i >= 0 && i < n) {
            const ScreenRow& row = sm[i];
            if (_row_has_rule(row) && i != rule_dropped_at) {
                draw_rule(PAGE_BREAK_LABEL, y);
                if (++y >= er) break;
            }
            draw_row(row, y);
        } else if (i == n) {
            draw_rule(END_LABEL, y);
        }
    }
}
