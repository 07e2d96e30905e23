// The help screen: the command-mode letters, the keys that always work and
// the shortcut list, headed by the help and command keys as they are set.
#include "help/help.h"

#include "core/editor.h"
#include "platform/utf8.h"
#include "tables/actions.h"
#include "zoom/font_ctrl.h"

#include <algorithm>

namespace {

// Title rows are padded with box-drawing rules to 60 characters, the same width as COLUMN_HEADER
// (1 + 35 + 22 + 2).
constexpr size_t HEAD_WIDTH = 60;
// Labels end in the 42nd character of a row and key texts start in the 46th.
constexpr size_t LABEL_END = 42;

// Heads the list of command-mode letters, placed between the command-mode rows and the first
// section so that the columns below it read as action and key.
const Text COLUMN_HEADER = U" " + Text(35, U'\u2500') + U" ACTION   COMMAND KEY \u2500\u2500";

// Example: "VIEW" becomes " VIEW " (6 characters) plus 54 rules, 60 in all. A title of 58
// characters or more gets no rules and is left longer than HEAD_WIDTH.
Text head(const Text& title) {
    Text t = U" " + title + U" ";
    if (t.size() < HEAD_WIDTH) t.append(HEAD_WIDTH - t.size(), U'\u2500');
    return t;
}

// "►", the label right-aligned after at least `min_gap` spaces, the key text.
Text row(const Text& label, const Text& key, size_t min_gap = 0) {
    // Example: "[S]ave" with min_gap 0 gives used = 7, so 35 spaces follow the arrow and the label
    // fills characters 37 to 42; the key then starts after three more spaces.
    Text t(1, U'\u25BA');
    size_t used = 1 + min_gap + label.size();
    // When the label is too long to end by character 42, no padding beyond min_gap is added and
    // the label pushes the key text right. The gap of 1 that shortcut_row passes keeps at least
    // one space after the arrow.
    t.append(min_gap + (used < LABEL_END ? LABEL_END - used : 0), U' ');
    t += label;
    t += U"   ";
    t += key;
    return t;
}

// A shortcut from the action table: always one space before the description.
Text shortcut_row(const Text& description, const Text& label) { return row(description, label + U" ", 1); }

}  // namespace

// The key names are spliced in as given, so the title reflects whatever keys keys.conf set when
// do_help built them.
Text help_title(const Text& help_key, const Text& command_key) {
    return U"Inkwren help   " + help_key + U" = this screen   " + command_key +
           U" = command mode   \u2191\u2193 PgUp PgDn to scroll";
}

// Only the final section depends on ACTION_TABLE. Everything above it is fixed text, apart from
// the two key names that head it.
std::vector<Text> help_lines(const Text& help_key, const Text& command_key) {
    std::vector<Text> out = {
        U"",
        head(U"THIS HELP SCREEN"),
        row(U"Open/close help screen", help_key),
        U"",
        head(U"COMMAND MODE"),
        row(U"Enter command mode", command_key),
        row(U"Cancel", command_key + U" again"),
        U"",
        COLUMN_HEADER,
        head(U"INKWREN"),
        row(U"About Inkwren & Tutorial", U"?"),
        row(U"[T]ypewriter mode on/off", U"T"),
        row(U"[Q]uit (prompts if unsaved)", U"Q"),
        U"",
        head(U"DOCUMENT"),
        row(U"[O]pen document", U"O"),
        row(U"[D]ocument insert at cursor", U"D"),
        row(U"[S]ave", U"S"),
        row(U"Save [A]s", U"A"),
        U"",
        head(U"VIEW"),
        row(U"Zoom in", U"+"),
        row(U"Zoom out", U"-"),
        row(U"Reset zoom level", U"0"),
        row(U"[H]ide/show title & status bars", U"H"),
        row(U"Fold/unfold chapter at cursor", U"#"),
        row(U"Fold/unfold all chapters", U"*"),
        U"",
        head(U"NAVIGATION"),
        row(U"Beginning of document", U"["),
        row(U"End of document", U"]"),
        U"",
        head(U"EDIT"),
        row(U"[U]ndo", U"U"),
        row(U"Redo (undo undo)", U"W"),
        row(U"Delete [L]ine", U"L"),
        row(U"[F]ind", U"F"),
        row(U"Find & [R]eplace", U"R"),
        row(U"Insert special character (if supported)", U"K"),
        U"",
        head(U"STYLE"),
        row(U"[B]old on/off", U"B"),
        row(U"[I]talic on/off", U"I"),
        row(U"[P]age break (ODT only)", U"P"),
        U"",
        head(U"CLIPBOARD & SELECTION"),
        row(U"Select [E]verything", U"E"),
        row(U"[M]ark/unmark selection anchor", U"M"),
        row(U"[C]opy selection to clipboard", U"C"),
        row(U"Cut selection to clipboard", U"X"),
        row(U"Paste from clipboard", U"V"),
        U"",
        head(U"ALWAYS ACTIVE (NO COMMAND MODE NEEDED)"),
        row(U"Arrow keys", U"Move cursor"),
        row(U"Scroll page", U"Page Up/Dn"),
        row(U"Line start", U"Home"),
        row(U"Line end", U"End"),
        row(U"New line", U"Enter"),
        row(U"Delete character before cursor", U"Backspace"),
        row(U"Delete character at cursor / selection", U"Delete"),
        row(U"Extend selection", U"Shift Arrow"),
        row(U"Extend selection by word", U"Ctrl Shift \u2190/\u2192"),
        row(U"Insert Unicode char. (terminal-native)", U"Ctrl Shift U"),
        U"",
        head(U"ALTERNATIVE SHORTCUTS (CONFIGURABLE IN CONFIG)"),
    };
    // The table's own labels: bindings read from keys.conf do not show here.
    for (const auto& action : ACTION_TABLE) {
        // The "redo_compat" entry gets no row; every other table entry appears once, in table
        // order.
        if (action.action == "redo_compat") continue;
        // T turns the table's narrow strings into Text. The label gets a trailing space, and the
        // gap of 1 keeps the description apart from the arrow.
        out.push_back(shortcut_row(T(action.description), T(action.label)));
    }
    // An empty last row, matching the empty row that opens the list.
    out.emplace_back();
    return out;
}

// Names the configured help and command keys for the title and rows, then acts on the key that
// closed the overlay.
void Editor::do_help() {
    Text help_name = _key_name(_key_help);
    Text command_name = _key_name(_key_action);
    // Read before the overlay opens, but used only in the 'U' branch to decide whether to open the
    // picker.
    std::string kind = terminal_kind(*this);
    KeyCode key = _overlay_scroll(help_title(help_name, command_name), help_lines(help_name, command_name));
    // '?' chains into the about screen, which can chain on to the tutorial with T. A 'U' in either
    // case opens the picker, except under kitty. Any other key simply closes help.
    if (key == '?') {
        do_about();
    } else if (key == 'U' || key == 'u') {
        // Kitty brings its own character picker.
        if (kind != TERM_KIND_KITTY) do_unicode_picker();
    }
}
