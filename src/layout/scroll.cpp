// Which row holds the cursor, and which row tops the view so that it shows.
// Distances count rows plus the page-break rules drawn between them.
#include "core/editor.h"
#include "layout/layout.h"

#include <algorithm>

int Editor::_logical_to_screen_row(int ly, int cx, const std::vector<ScreenRow>& screen_map) {
    auto by_line = [](const ScreenRow& r, int line) { return r.line < line; };
    auto lo_it = std::lower_bound(screen_map.begin(), screen_map.end(), ly, by_line);
    auto end_it = std::lower_bound(lo_it, screen_map.end(), ly + 1, by_line);
    int lo = static_cast<int>(lo_it - screen_map.begin());
    int end = static_cast<int>(end_it - screen_map.begin());
    if (lo == end) return std::max(0, lo - 1);
    int result = lo;
    for (int i = lo; i < end && screen_map[i].start <= cx; ++i) result = i;
    return result;
}

void Editor::_ensure_cursor_visible() {
    const std::vector<ScreenRow>& sm = _build_screen_map();
    const int n = static_cast<int>(sm.size());
    const int cur = _logical_to_screen_row(cy, cx, sm);
    const int c = cur + _count_separators(sm, 0, cur + 1);

    // Smallest row t whose view top (row t, its own rule included) lies at or
    // below layout line need; the top's layout line grows strictly with t.
    auto top_row_for = [&](int need) {
        int lo = 0, hi = n;
        while (lo < hi) {
            int m = lo + (hi - lo) / 2;
            if (m + _count_separators(sm, 0, m) < need)
                lo = m + 1;
            else
                hi = m;
        }
        return lo;
    };

    if (_typewriter) {
        int target = std::max(0, edit_rows() - 2);
        int need = c - target;
        scroll_y = need <= 0 ? 0 : top_row_for(need);
        return;
    }
    const int top = scroll_y + _count_separators(sm, 0, scroll_y);
    const int end_rule = (cur == n - 1) ? 1 : 0;
    if (c < top) {
        scroll_y = cur;
    } else if (c + end_rule >= top + edit_rows()) {
        scroll_y = top_row_for(c + end_rule - edit_rows() + 1);
    }
}

void Editor::_place_cursor() {
    const std::vector<ScreenRow>& sm = _build_screen_map();
    const int n = static_cast<int>(sm.size());
    const int cur = _logical_to_screen_row(cy, cx, sm);
    const bool valid = cur < n;
    const int s = valid ? sm[cur].start : 0;
    const int t = (_bar_state == 1 || _bar_state == 2) ? 0 : 1;
    int r;
    if (_typewriter)
        r = std::max(0, edit_rows() - 2);
    else
        r = cur - scroll_y + _count_separators(sm, scroll_y, cur + 1);
    const int y = r + t;
    // The cell of the cursor's character, counted from its row's start.
    int x = cx - s + TEXT_MARGIN;
    if (cy >= 0 && cy < static_cast<int>(lines.size()) && s >= 0 && cx >= s) {
        const std::u32string_view line(lines[cy]);
        const size_t from = std::min(static_cast<size_t>(s), line.size());
        const size_t at = std::min(static_cast<size_t>(cx - s), line.size() - from);
        x = cell_column(line.substr(from), at) + static_cast<int>(cx - s - at) + TEXT_MARGIN;
    }
    if (valid && s > 0 && cy >= 0 && cy < static_cast<int>(lines.size()) && starts_with_marker(lines[cy])) x += 2;
    const int b = (_bar_state == 0 || _bar_state == 1) ? rows() - 1 : rows();
    if (y >= 0 && y < b && x >= 0 && x < cols()) stdscr->move(y, x);
}
