#!/bin/bash
# Finding and stepping through matches, replacing all, folding chapters, and
# the keys a question does not expect, as a user meets them.
source "$(dirname "$0")/lib.sh"

QUIT_QUESTION="Unsaved changes. Save before exit? [y/n/c]"
FOLDED_REFUSAL="Chapter is folded — press ESC # to unfold before editing."

quit_without_saving() {
    e2e_key C-q
    e2e_wait_for "$QUIT_QUESTION"
    e2e_type "n"
    e2e_wait_exit 0
}

# Starts the editor on doc.txt holding the given lines (joined by line feeds).
start_with_lines() {
    e2e_init "$1"
    shift
    local IFS=$'\n'
    printf '%s' "$*" >"$E2E_WORK/doc.txt"
    e2e_start doc.txt
    e2e_wait_for "doc.txt"
}

case_find_and_step() {
    start_with_lines "$1" "alpha" "beta one" "gamma" "beta two"
    e2e_key C-f
    e2e_wait_for "Find:"
    e2e_type "beta"
    e2e_key Enter
    e2e_wait_for "Found 'beta' at line 2  (← prev  → next)"
    e2e_key Right
    e2e_wait_for "Found 'beta' at line 4  (← prev  → next)"
    # Past the last match it wraps round to the first.
    e2e_key Right
    e2e_wait_for "Found 'beta' at line 2"
    e2e_key Left
    e2e_wait_for "Found 'beta' at line 4"
    e2e_key Left
    e2e_wait_for "Found 'beta' at line 2"
    # Any other key ends the stepping and does its own work at the match.
    e2e_type "X"
    e2e_wait_for "Xbeta one"
    e2e_wait_for "Ln 2/4"
    e2e_assert_screen_has "beta two"
    quit_without_saving
    [ "$(e2e_file doc.txt)" = $'alpha\nbeta one\ngamma\nbeta two' ] || e2e_fail "doc.txt changed"
}

case_replace_all_and_undo() {
    start_with_lines "$1" "banana"
    e2e_replace_all "a" "aa"
    e2e_wait_for "Replaced 3 occurrence(s)."
    e2e_assert_row 1 " baanaanaa"
    # One undo takes back the whole replacement.
    e2e_key C-z
    e2e_wait_for "Undo."
    e2e_assert_row 1 " banana"
    e2e_key C-z
    e2e_wait_for "Nothing to undo"
    e2e_assert_row 1 " banana"
    quit_without_saving
    [ "$(e2e_file doc.txt)" = "banana" ] || e2e_fail "doc.txt changed"
}

case_fold_chapter() {
    start_with_lines "$1" "# One" "first body" "# Two" "second body"
    e2e_key Escape
    e2e_type "#"
    e2e_wait_for "Chapter folded: One"
    e2e_wait_for "── Folded (ESC # to unfold)"
    e2e_assert_screen_lacks "first body"
    e2e_assert_screen_has "second body"
    # Typing on the folded heading is refused and changes nothing.
    e2e_type "z"
    e2e_wait_for "$FOLDED_REFUSAL"
    e2e_key Enter
    e2e_assert_screen_lacks "z# One"
    e2e_assert_screen_lacks "*│"
    # Unfolded again, the heading takes typing.
    e2e_key Escape
    e2e_type "#"
    e2e_wait_for "Chapter unfolded: One"
    e2e_wait_for "first body"
    e2e_type "z"
    e2e_wait_for "z# One"
    quit_without_saving
    [ "$(e2e_file doc.txt)" = $'# One\nfirst body\n# Two\nsecond body' ] || e2e_fail "doc.txt changed"
}

# Replace All that turns a folded heading into text opens its chapter: the
# line then takes typing like any other.
case_replace_all_over_folded_heading() {
    start_with_lines "$1" "# A" "first body" "# B" "second body"
    e2e_key Escape
    e2e_type "#"
    e2e_wait_for "Chapter folded: A"
    e2e_assert_screen_lacks "first body"
    e2e_replace_all "# A" "XA"
    e2e_wait_for "Replaced 1 occurrence(s)."
    e2e_wait_for "first body"
    e2e_assert_screen_lacks "Folded (ESC # to unfold)"
    e2e_type "z"
    e2e_wait_for "zXA"
    e2e_assert_screen_lacks "$FOLDED_REFUSAL"
    quit_without_saving
    [ "$(e2e_file doc.txt)" = $'# A\nfirst body\n# B\nsecond body' ] || e2e_fail "doc.txt changed"
}

# Arrow keys at the exit question, in the forms a terminal sends them: the
# whole sequence is one key, and nothing of it reaches the document.
case_arrow_at_exit_question() {
    start_with_lines "$1" "draft"
    e2e_key End
    e2e_type "!"
    e2e_wait_for "draft!"
    local arrow
    for arrow in "key Up" "hex 1b 5b 41" "hex 1b 4f 44" "hex 1b 5b 31 3b 35 43"; do
        e2e_key C-q
        e2e_wait_for "$QUIT_QUESTION"
        e2e_$arrow
        sleep 0.3
        # The question either ignores the key or takes it as no answer.
        if e2e_screen | grep -qF -- "$QUIT_QUESTION"; then
            e2e_type "c"
        fi
        e2e_wait_for "Exit cancelled."
        e2e_assert_row 1 " draft!"
        e2e_assert_screen_lacks "$QUIT_QUESTION"
    done
    # The cursor has not moved either.
    e2e_type "?"
    e2e_wait_for "draft!?"
    quit_without_saving
    [ "$(e2e_file doc.txt)" = "draft" ] || e2e_fail "doc.txt changed"
}

for c in case_find_and_step case_replace_all_and_undo case_fold_chapter case_replace_all_over_folded_heading \
    case_arrow_at_exit_question; do
    ("$c" "$1") || { echo "in $c" >&2; exit 1; }
done
e2e_pass
