#!/bin/bash
# Typing, list continuation and the undo history, as a user sees them.
source "$(dirname "$0")/lib.sh"

case_list_continuation() {
    e2e_init "$1"
    e2e_start
    e2e_wait_for "Ln 1/1"  # the first frame: keys are read raw from here on
    e2e_type "- one"; e2e_key Enter
    e2e_type "two"; e2e_key Enter
    e2e_wait_for "Ln 3/3 (100%) │ Col 3"  # after the new marker
    e2e_key BSpace
    e2e_wait_for "Ln 3/3 (100%) │ Col 1"
    e2e_screen | grep -q "^ *- one" || e2e_fail "first item: $(e2e_screen)"
    e2e_screen | grep -q "^ *- two" || e2e_fail "second item: $(e2e_screen)"
    [ "$(e2e_screen | grep -c -- '- ')" -eq 2 ] || e2e_fail "the lone marker stayed: $(e2e_screen)"
}

case_undo_messages() {
    e2e_init "$1"
    e2e_start
    e2e_wait_for "Ln 1/1"  # the first frame: keys are read raw from here on
    e2e_key C-z
    e2e_wait_for "Nothing to undo."
    e2e_type "xyz"
    e2e_key C-z
    e2e_wait_for "Undo. (2 left)"
    e2e_key C-z C-z
    e2e_wait_for "Undo. (0 left)"
    e2e_key C-z
    e2e_wait_for "Nothing to undo."
}

case_two_hundred_and_one() {
    e2e_init "$1"
    e2e_start
    e2e_wait_for "Ln 1/1"  # the first frame: keys are read raw from here on
    local i
    e2e_type "$(printf 'a%.0s' $(seq 201))"
    e2e_wait_for "$(printf 'a%.0s' $(seq 70))"
    for i in $(seq 200); do e2e_key C-z; done
    e2e_wait_for "Undo. (0 left)"
    e2e_key C-z
    e2e_wait_for "Nothing to undo."
    e2e_screen | grep -q "^ *a *$" || e2e_fail "the first edit is kept: $(e2e_screen)"
}

# Each case in its own subshell, with its own tmux server and temp folder.
for c in case_list_continuation case_undo_messages case_two_hundred_and_one; do
    ("$c" "$1") || { echo "in $c" >&2; exit 1; }
done
e2e_pass
