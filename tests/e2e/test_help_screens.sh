#!/bin/bash
# The reference screens as a user meets them: help, about and the tutorial
# chained by their closing keys, and the character picker from command mode.
# None of them touches the document.
source "$(dirname "$0")/lib.sh"

DOC_TEXT="A first line of the draft."

# Starts the editor on a small saved document and waits for it.
start_on_doc() {
    e2e_init "$1"
    printf '%s\n' "$DOC_TEXT" >"$E2E_WORK/draft.txt"
    e2e_start draft.txt
    e2e_wait_for "$DOC_TEXT"
}

# Leaves without a question (so nothing was modified) and checks the file.
quit_unmodified() {
    e2e_key Escape
    e2e_type "q"
    e2e_wait_exit 0
    e2e_assert_tty_restored
    [ "$(e2e_file draft.txt)" = "$DOC_TEXT" ] || e2e_fail "document changed: $(e2e_file draft.txt)"
}

case_help_about_tutorial() {
    start_on_doc "$1"
    e2e_key C-Space
    e2e_wait_for "Inkwren help   Ctrl+Space = this screen   ESC = command mode"
    e2e_assert_screen_has "Open/close help screen   Ctrl+Space"
    e2e_type "?"
    e2e_wait_for "About Inkwren (↑↓ PgUp PgDn to scroll   T = Tutorial)"
    e2e_assert_screen_has "──── Press T for Tutorial"
    e2e_type "T"
    e2e_wait_for "Inkwren Tutorial (↑↓ PgUp PgDn to scroll)"
    e2e_assert_screen_has "INKWREN TUTORIAL"
    e2e_key End
    e2e_wait_for "End of tutorial. Press any key to return."
    e2e_assert_screen_has "↑ PgUp scroll up"
    e2e_type "x"
    e2e_wait_gone "Inkwren Tutorial"
    e2e_wait_for "$DOC_TEXT"
    e2e_assert_screen_lacks "About Inkwren"
    e2e_assert_screen_lacks "Inkwren help"
    # A resize is no key: the help screen wraps again and stays open.
    e2e_key C-Space
    e2e_wait_for "Inkwren help"
    e2e_tmux resize-window -t main -x 50 -y 12
    e2e_wait_for_re "^ Press any key to return   ↓ PgDn scroll down"
    e2e_tmux resize-window -t main -x 80 -y 24
    e2e_wait_for "Open/close help screen   Ctrl+Space"
    e2e_key Enter
    e2e_wait_gone "Inkwren help"
    e2e_wait_for "$DOC_TEXT"
    quit_unmodified
}

case_picker_from_command_mode() {
    start_on_doc "$1"
    e2e_key Escape
    e2e_type "k"
    e2e_wait_for "Unicode character table"
    e2e_wait_for "287 characters"
    e2e_assert_screen_has "À  00C0  A grave"
    e2e_type "arrow"
    e2e_wait_for "15 matches"
    e2e_assert_screen_has "Filter: arrow_"
    e2e_assert_screen_has "←  2190  left arrow"
    e2e_assert_screen_lacks "A grave"
    e2e_type "zz"
    e2e_wait_for "(no matches)"
    e2e_key BSpace BSpace
    e2e_wait_for "15 matches"
    # A resize redraws the picker at the new size and keeps the filter.
    e2e_tmux resize-window -t main -x 50 -y 10
    e2e_wait_for_re "^ Type to filter  ESC/Enter close  ↓ PgDn   15 mat"
    e2e_tmux resize-window -t main -x 80 -y 24
    e2e_wait_for_re "close   15 matches$"
    e2e_assert_screen_has "Filter: arrow_"
    e2e_key Escape
    e2e_wait_gone "Unicode character table"
    e2e_wait_for "$DOC_TEXT"
    e2e_assert_screen_lacks "arrow"
    quit_unmodified
}

# A termination signal while the picker waits for a key ends the program with
# the terminal given back.
case_signal_in_picker() {
    start_on_doc "$1"
    e2e_key Escape
    e2e_type "K"
    e2e_wait_for "287 characters"
    e2e_signal TERM
    e2e_wait_exit 143
    e2e_assert_tty_restored
    [ "$(e2e_file draft.txt)" = "$DOC_TEXT" ] || e2e_fail "document changed: $(e2e_file draft.txt)"
}

for c in case_help_about_tutorial case_picker_from_command_mode case_signal_in_picker; do
    ("$c" "$1") || { echo "in $c" >&2; exit 1; }
done
e2e_pass
