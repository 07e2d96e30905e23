#!/bin/bash
# The editor as a user meets it: start, typing, command mode, the exit
# question, control keys as keys, resizing, and the terminal given back.
source "$(dirname "$0")/lib.sh"

CMD_PROMPT="CMD"
QUESTION="Unsaved changes. Save before exit? [y/n/c]"

# Starts the editor without a file and waits for its status bar.
start_empty() {
    e2e_init "$1"
    e2e_start
    e2e_wait_for "Ln 1/1"
}

case_start_and_type_utf8() {
    start_empty "$1"
    e2e_type "héllo wörld — ✓ ßç"
    e2e_wait_for "héllo wörld — ✓ ßç"
    e2e_key Enter
    e2e_type "second"
    e2e_wait_for "Ln 2/2"
    e2e_assert_screen_has "second"
    # Leaving without saving writes nothing.
    e2e_key C-q
    e2e_wait_for "$QUESTION"
    e2e_type "n"
    e2e_wait_exit 0
    e2e_assert_tty_restored
    [ -z "$(ls -A "$E2E_WORK")" ] || e2e_fail "files were written: $(ls -A "$E2E_WORK")"
    [ -z "$(e2e_stderr)" ] || e2e_fail "stderr: $(e2e_stderr)"
}

case_command_mode_on_and_off() {
    start_empty "$1"
    e2e_type "abc"
    e2e_key Escape
    e2e_wait_for "$CMD_PROMPT"
    e2e_key Escape
    e2e_wait_gone "$CMD_PROMPT"
    e2e_wait_for "Col 4"
    # A command letter runs its command and leaves command mode: [ jumps to the start.
    e2e_key Escape
    e2e_wait_for "$CMD_PROMPT"
    e2e_type "["
    e2e_wait_for "Col 1"
    e2e_assert_screen_lacks "$CMD_PROMPT"
    # An arrow key in command mode only ends it.
    e2e_key Escape
    e2e_wait_for "$CMD_PROMPT"
    e2e_key Right
    e2e_wait_gone "$CMD_PROMPT"
    e2e_assert_screen_has "Col 1"
    e2e_key Escape
    e2e_type "q"
    e2e_wait_for "$QUESTION"
    e2e_type "n"
    e2e_wait_exit 0
}

case_exit_question() {
    start_empty "$1"
    e2e_type "draft"
    e2e_key C-q
    e2e_wait_for "$QUESTION"
    e2e_type "c"
    e2e_wait_for "Exit cancelled."
    # Still editing.
    e2e_type "!"
    e2e_wait_for "draft!"
    e2e_key C-q
    e2e_wait_for "$QUESTION"
    e2e_key Escape
    e2e_wait_for "Exit cancelled."
    e2e_key Escape
    e2e_type "q"
    e2e_wait_for "$QUESTION"
    e2e_type "n"
    e2e_wait_exit 0
    e2e_assert_tty_restored
}

# With signal generation off, Ctrl+C, Ctrl+Z and Ctrl+\ are the copy, undo
# and zoom-in keys; none of them interrupts, suspends or quits.
case_control_keys_are_keys() {
    start_empty "$1"
    e2e_type "xy"
    e2e_wait_for "xy"
    e2e_key C-z
    e2e_wait_for "Undo."
    e2e_assert_screen_lacks "xy"
    e2e_key 'C-\'
    e2e_wait_for "Zoom not available — use Ctrl+= in foot"
    e2e_key C-c
    e2e_type "Q"
    e2e_wait_for "xQ"
    e2e_key C-q
    e2e_wait_for "$QUESTION"
    e2e_type "N"
    e2e_wait_exit 0
    e2e_assert_tty_restored
}

case_resize_storm() {
    start_empty "$1"
    e2e_type "words that wrap when the window gets narrow enough to need it"
    local size
    for size in 1x1 2x1 1x2 3x3 10x2 80x1 1x24 40x12 2x2 120x40 1x1 5x1 200x3 80x24; do
        e2e_tmux resize-window -t main -x "${size%x*}" -y "${size#*x}"
        sleep 0.05
    done
    # The storm again, with keys arriving in the middle of it.
    for size in 1x1 30x5 1x1 80x24; do
        e2e_tmux resize-window -t main -x "${size%x*}" -y "${size#*x}"
        e2e_type "."
    done
    e2e_wait_for "need it...."
    e2e_wait_for "Ln 1/1"
    e2e_key C-q
    e2e_wait_for "$QUESTION"
    e2e_type "n"
    e2e_wait_exit 0
    e2e_assert_tty_restored
}

case_sigterm() {
    start_empty "$1"
    e2e_type "unsaved"
    e2e_wait_for "unsaved"
    e2e_signal TERM
    e2e_wait_exit 143
    e2e_assert_tty_restored
}

# Keys from an empty file while the screen is the terminal: the read fails,
# the error ends the program after the screen wrapper restored the terminal.
case_internal_error() {
    e2e_init "$1"
    e2e_stdin /dev/null
    e2e_start
    e2e_wait_exit 1
    e2e_assert_tty_restored
    [ "$(e2e_stderr)" = "inkwren: cannot read from the terminal" ] || e2e_fail "stderr: $(e2e_stderr)"
}

for c in case_start_and_type_utf8 case_command_mode_on_and_off case_exit_question case_control_keys_are_keys \
    case_resize_storm case_sigterm case_internal_error; do
    ("$c" "$1") || { echo "in $c" >&2; exit 1; }
done
e2e_pass
