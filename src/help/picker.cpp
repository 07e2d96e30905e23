// The character picker: a read-only reference of the character table that
// narrows as the user types a name or a hex code. Characters are entered with
// the terminal's own hex input, so the picker inserts nothing.
#include "help/help.h"

#include "core/ascii.h"
#include "core/editor.h"
#include "core/whitespace.h"
#include "platform/key_reader.h"
#include "platform/utf8.h"
#include "layout/cells.h"
#include "tables/constants.h"
#include "tables/keycodes.h"
#include "zoom/font_ctrl.h"

#include <algorithm>
#include <set>

namespace {

Text footer_arrows(bool up, bool down) {
    if (up && down) return U"  \u2191\u2193 PgUp PgDn";
    if (up) return U"  \u2191 PgUp";
    if (down) return U"  \u2193 PgDn";
    return Text();
}

Text footer_count(const Text& filter, int n) {
    Text count = T(std::to_string(n));
    if (filter.empty()) return count + U" characters";
    return count + (n == 1 ? U" match" : U" matches");
}

Text entry_row(const UnicodeTableRow& r) {
    // The no-break space would look like nothing at all.
    bool blank = r.character.size() == 1 && is_unicode_space(r.character[0]);
    return U"  " + (blank ? Text(U"\u00B7") : r.character) + U"  " + r.code + U"  " + r.name;
}

}  // namespace

Text picker_hint(const std::string& kind) {
    if (kind == TERM_KIND_KITTY) return U"Kitty opens its own picker with Ctrl+Shift+U";
    if (kind == TERM_KIND_FOOT) return U"foot: press Ctrl+Shift+U, type the hex code, then Enter";
    if (kind == TERM_KIND_XTERM) return U"GTK: press Ctrl+Shift+U, type the hex code, then Enter";
    return U"press Ctrl+Shift+U, type the hex code, then Enter";
}

std::vector<const UnicodeTableRow*> picker_matches(const std::vector<UnicodeTableRow>& table, const Text& filter) {
    const Text q = ascii_lower(filter);
    std::vector<const UnicodeTableRow*> out;
    std::set<Text> seen;
    for (const UnicodeTableRow& r : table) {
        bool match = q.empty() || ascii_lower(r.name).find(q) != Text::npos || ascii_lower(r.code).find(q) != Text::npos;
        // Duplicates are dropped after filtering: a later twin shows when the first does not match.
        if (match && seen.insert(r.code).second) out.push_back(&r);
    }
    return out;
}

void Editor::do_unicode_picker() {
    const Text hint = picker_hint(terminal_kind(*this));
    Text filter;
    int top = 0;
    for (;;) {
        const int h = rows(), w = cols();
        const std::vector<const UnicodeTableRow*> shown = picker_matches(UNICODE_TABLE, filter);
        const int n = static_cast<int>(shown.size());
        const int vis = std::max(1, h - 4);
        const int last = std::max(0, n - vis);
        top = std::max(0, std::min(top, last));

        // Writes that fall outside a small screen fail on their own; drawing goes on.
        stdscr->erase();
        stdscr->attron(color_pair(PAIR_BAR));
        stdscr->addstr(0, 0, fit_cells(U" Unicode character table  \u2014  " + hint, w));
        stdscr->attroff(color_pair(PAIR_BAR));
        stdscr->attron(color_pair(PAIR_PROMPT));
        stdscr->addstr(1, 0, fit_cells(U" Filter: " + filter + U"_", w));
        stdscr->attroff(color_pair(PAIR_PROMPT));
        if (n == 0) {
            stdscr->addstr(2, 2, U"(no matches)");
        } else {
            for (int i = 0; i < vis && top + i < n; ++i) {
                const Text entry = entry_row(*shown[top + i]);
                stdscr->addstr(i + 2, 0, display_cells(entry.substr(0, cut_to_cells(entry, w))));
            }
        }
        Text footer = U" Type to filter  ESC/Enter close" + footer_arrows(top > 0, top + vis < n) + U"   " +
                      footer_count(filter, n);
        stdscr->attron(color_pair(PAIR_PROMPT));
        stdscr->addstr(h - 1, 0, fit_cells(footer, w));
        stdscr->attroff(color_pair(PAIR_PROMPT));
        stdscr->curs_set(1);
        stdscr->move(1, std::min(9 + static_cast<int>(filter.size()), w - 1));
        stdscr->refresh();

        // A resize comes back as KEY_RESIZE with the new size already taken.
        KeyCode key = read_key(*stdscr);
        if (key == 27) key = _read_escape_seq();
        if (key == 27 || key == 10 || key == 13) {
            stdscr->curs_set(1);
            return;
        }
        if (key == KEY_BACKSPACE || key == 127 || key == 8) {
            if (!filter.empty()) filter.pop_back();
            top = 0;
        } else if (key == KEY_UP) {
            top = std::max(0, top - 1);
        } else if (key == KEY_DOWN) {
            top = std::min(last, top + 1);
        } else if (key == KEY_PPAGE) {
            top = std::max(0, top - vis);
        } else if (key == KEY_NPAGE) {
            top = std::min(last, top + vis);
        } else if (key == KEY_HOME) {
            top = 0;
        } else if (key == KEY_END) {
            top = last;
        } else if (key >= 32 && key <= 126) {
            filter.push_back(static_cast<char32_t>(key));
            top = 0;
        }
        // Anything else, a resize included, only redraws.
    }
}
