#!/bin/bash
# A hang-up, a termination or a lost terminal never costs unsaved text: it
# goes to a rescue file beside the document, and the next start says so.
source "$(dirname "$0")/lib.sh"

# Starts the editor on doc.txt holding "original" and types into it.
start_and_type() {
    e2e_init "$1"
    printf 'original' >"$E2E_WORK/doc.txt"
    e2e_start doc.txt
    e2e_wait_for "original"
    e2e_type "typed "
    e2e_wait_for "typed original"
}

assert_rescued() {
    [ "$(e2e_file doc.save.txt)" = "typed original" ] || e2e_fail "rescue file: $(e2e_file doc.save.txt 2>&1)"
    [ "$(e2e_file doc.txt)" = "original" ] || e2e_fail "the original changed: $(e2e_file doc.txt)"
}

# The terminal goes away (the window is closed, the connection drops).
case_hang_up() {
    start_and_type "$1"
    local server
    server=$(e2e_tmux display -p '#{pid}')
    e2e_tmux kill-server
    e2e_wait_pid_gone "$server" "$E2E_TIMEOUT"
    e2e_wait_pid_gone "$E2E_PID" 5
    assert_rescued
    e2e_stderr | grep -qF "unsaved changes written to $E2E_WORK/doc.save.txt" || e2e_fail "stderr: $(e2e_stderr)"
}

case_sigterm_then_next_start() {
    start_and_type "$1"
    e2e_signal TERM
    e2e_wait_exit 143
    e2e_assert_tty_restored
    assert_rescued
    [ "$(e2e_stderr)" = "inkwren: unsaved changes written to $E2E_WORK/doc.save.txt" ] || e2e_fail "stderr: $(e2e_stderr)"
    # The next start tells of it and opens the document itself.
    e2e_restart
    e2e_start doc.txt
    e2e_wait_for "Rescue file found: doc.save.txt"
    e2e_assert_screen_lacks "typed"
    # A second rescue never replaces the first.
    e2e_type "again "
    e2e_wait_for "again original"
    e2e_signal QUIT
    e2e_wait_exit 131
    [ "$(e2e_file doc.save.1.txt)" = "again original" ] || e2e_fail "second rescue: $(e2e_file doc.save.1.txt 2>&1)"
    assert_rescued
}

case_nothing_after_save() {
    start_and_type "$1"
    e2e_key Escape
    e2e_type "s"
    e2e_wait_for "Saved"
    e2e_signal TERM
    e2e_wait_exit 143
    [ -z "$(e2e_stderr)" ] || e2e_fail "stderr: $(e2e_stderr)"
    [ "$(ls "$E2E_WORK")" = "doc.txt" ] || e2e_fail "files: $(ls "$E2E_WORK")"
}

case_unnamed_document() {
    e2e_init "$1"
    e2e_start
    e2e_wait_for "Ln 1/1"
    e2e_type "no name yet"
    e2e_wait_for "no name yet"
    e2e_signal HUP
    e2e_wait_exit 129
    [ -s "$E2E_WORK/inkwren.save.odt" ] || e2e_fail "files: $(ls "$E2E_WORK")"
    e2e_restart
    e2e_start inkwren.save.odt
    e2e_wait_for "no name yet"
}

# Keys through a pipe that closes: the lost terminal is noticed in the key
# read, and the text is rescued before the program ends.
case_input_ends() {
    e2e_init "$1"
    printf 'original' >"$E2E_WORK/doc.txt"
    local fifo=$E2E_TMP/keys
    mkfifo "$fifo"
    e2e_stdin "$fifo"
    e2e_start doc.txt
    exec 3>"$fifo"
    e2e_wait_for "original"
    printf 'typed ' >&3
    e2e_wait_for "typed original"
    exec 3>&-
    e2e_wait_exit 1
    assert_rescued
    [ "$(e2e_stderr)" = "inkwren: cannot read from the terminal
inkwren: unsaved changes written to $E2E_WORK/doc.save.txt" ] || e2e_fail "stderr: $(e2e_stderr)"
}

for c in case_hang_up case_sigterm_then_next_start case_nothing_after_save case_unnamed_document case_input_ends; do
    ("$c" "$1") || { echo "in $c" >&2; exit 1; }
done
e2e_pass
