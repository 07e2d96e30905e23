#!/bin/bash
# What the user sees: the first frame's bars, soft wrap of a long paragraph,
# and the text wrapped again when the window gets narrower.
source "$(dirname "$0")/lib.sh"

QUESTION="Unsaved changes. Save before exit? [y/n/c]"

# Words of nine characters: word00001 ... wordNNNNN, one space between them.
words() {
    local i out=""
    for ((i = $1; i <= $2; i++)); do out+="$(printf 'word%05d' "$i") "; done
    printf '%s' "${out% }"
}

quit_without_saving() {
    e2e_key C-q
    e2e_wait_for "$QUESTION"
    e2e_type "n"
    e2e_wait_exit 0
}

case_first_frame() {
    e2e_init "$1"
    e2e_start
    e2e_wait_for "Ln 1/1"
    e2e_screen | head -1 | grep -qE '^ Inkwren 1\.0 │ \[No Name\]  │ zoom [0-9]+pt │ *$' ||
        e2e_fail "title bar: $(e2e_row 0)"
    e2e_row 23 | grep -qE '^ Ln 1/1 \(100%\) │ Col 1 │ 0 words │ Ctrl\+Space=help │ \[[a-z]+\] │ +(AC|[0-9]+%) ?$' ||
        e2e_fail "status bar: $(e2e_row 23)"
    e2e_assert_row 1 ""
    e2e_row 2 | grep -qE '^ (─){71} End ──$' || e2e_fail "end rule: $(e2e_row 2)"
    e2e_key C-q
    e2e_wait_exit 0
}

case_soft_wrap_and_resize() {
    e2e_init "$1"
    e2e_start
    e2e_wait_for "Ln 1/1"
    e2e_type "$(words 1 15)"
    e2e_wait_for "15 words"
    e2e_assert_row 1 " $(words 1 7)"
    e2e_assert_row 2 " $(words 8 14)"
    e2e_assert_row 3 " $(words 15 15)"
    e2e_assert_screen_has "Col 150"

    e2e_tmux resize-window -t main -x 40 -y 24
    e2e_wait_for " $(words 13 15)"
    local r
    for r in 1 2 3 4 5; do
        e2e_assert_row "$r" " $(words $((3 * r - 2)) $((3 * r)))"
    done
    e2e_row 6 | grep -qE '^ (─){31} End ──$' || e2e_fail "end rule at 40 columns: $(e2e_row 6)"
    # Back to full width, where the exit question fits.
    e2e_tmux resize-window -t main -x 80 -y 24
    e2e_wait_for " $(words 8 14)"
    quit_without_saving
}

for c in case_first_frame case_soft_wrap_and_resize; do
    ("$c" "$1") || { echo "in $c" >&2; exit 1; }
done
e2e_pass
