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

# Two ending signals 1 ms apart (a closing terminal often sends two
# hang-ups): one complete rescue, and the program ends as the first asked.
# E2E_SIGNAL_TRIES repeats each pair.
case_two_signals() {
    local pair first second i n=${E2E_SIGNAL_TRIES:-2}
    for pair in HUP:HUP HUP:TERM TERM:TERM TERM:QUIT; do
        first=${pair%:*}
        second=${pair#*:}
        for i in $(seq "$n"); do
            (
                start_and_type "$1"
                kill -s "$first" "$E2E_PID"
                sleep 0.001
                kill -s "$second" "$E2E_PID" 2>/dev/null
                e2e_wait_exit $((128 + $(kill -l "$first")))
                assert_rescued
                [ "$(ls -A "$E2E_WORK" | tr '\n' ' ')" = "doc.save.txt doc.txt " ] ||
                    e2e_fail "$pair: files: $(ls -A "$E2E_WORK")"
                [ "$(e2e_stderr)" = "inkwren: unsaved changes written to $E2E_WORK/doc.save.txt" ] ||
                    e2e_fail "$pair: stderr: $(e2e_stderr)"
            ) || e2e_fail "signals $pair, try $i"
        done
    done
}

# Signals from outside that end the editor all rescue; an interrupt still
# ends it with status 0.
case_other_ending_signals() {
    local sig status
    for sig in INT:0 PIPE:141 XCPU:152 USR1:138; do
        status=${sig#*:}
        sig=${sig%:*}
        (
            start_and_type "$1"
            e2e_signal "$sig"
            e2e_wait_exit "$status"
            e2e_assert_tty_restored
            assert_rescued
        ) || e2e_fail "signal $sig"
    done
}

# Beside the document the file system is full: the rescue goes to the home.
case_full_file_system() {
    e2e_init "$1"
    local mnt=$E2E_WORK/full
    mkdir "$mnt"
    if ! mount -t tmpfs -o size=256k tmpfs "$mnt" 2>/dev/null; then
        echo "note: cannot mount a small file system here; the full file system case is skipped" >&2
        return 0
    fi
    # Unmounted before the folder goes, keeping the case's status.
    trap "rc=\$?; umount '$mnt' 2>/dev/null; (exit \$rc); e2e_cleanup" EXIT
    printf 'original' >"$mnt/doc.txt"
    dd if=/dev/zero of="$mnt/filler" bs=4k 2>/dev/null
    e2e_start full/doc.txt
    e2e_wait_for "original"
    e2e_type "typed "
    e2e_wait_for "typed original"
    e2e_signal TERM
    e2e_wait_exit 143
    [ "$(e2e_file "$E2E_HOME/doc.save.txt")" = "typed original" ] || e2e_fail "no rescue in the home"
    [ "$(e2e_file full/doc.txt)" = "original" ] || e2e_fail "the original changed"
    [ "$(ls "$mnt" | tr '\n' ' ')" = "doc.txt filler " ] || e2e_fail "left beside: $(ls "$mnt")"
    e2e_stderr | grep -qF "No space left on device" || e2e_fail "stderr: $(e2e_stderr)"
    e2e_stderr | grep -qF "unsaved changes written to $E2E_HOME/doc.save.txt" || e2e_fail "stderr: $(e2e_stderr)"
}

# In a folder anyone may write (no sticky bit), another user swaps the rescue
# names for links to a file of root's, over and over. The editor, run as
# root, writes nothing through them and rescues into the home.
case_attacker_in_shared_folder() {
    [ "$(id -u)" = 0 ] || { echo "note: not root; the attacker case is skipped" >&2; return 0; }
    e2e_init_for_nobody "$1"
    local shared=$E2E_WORK/shared secret=$E2E_TMP/secret
    mkdir "$shared"
    chmod 777 "$shared"
    printf 'root only' >"$secret"
    chmod 600 "$secret"
    printf 'original' >"$shared/doc.txt"
    e2e_start shared/doc.txt
    e2e_wait_for "original"
    e2e_type "typed "
    e2e_wait_for "typed original"
    e2e_as_nobody bash -c '
        cd "$1" || exit 1
        end=$((SECONDS + 20))
        while [ $SECONDS -lt $end ]; do
            for n in "" .1 .2 .3; do ln -sfn "$2" "doc.save$n.txt"; rm -f "doc.save$n.txt"; ln -sfn "$2" "doc.save$n.txt"; done
        done' attacker "$shared" "$secret" &
    local attacker=$!
    sleep 0.3
    e2e_signal HUP
    e2e_wait_exit 129
    kill "$attacker" 2>/dev/null
    wait "$attacker" 2>/dev/null
    [ "$(cat "$secret")" = "root only" ] || e2e_fail "the link's target was written"
    [ "$(e2e_file "$E2E_HOME/doc.save.txt")" = "typed original" ] || e2e_fail "no rescue in the home"
    [ "$(ls "$E2E_HOME" | tr '\n' ' ')" = "doc.save.txt " ] || e2e_fail "home: $(ls "$E2E_HOME")"
    e2e_stderr | grep -qF "unsaved changes written to $E2E_HOME/doc.save.txt" || e2e_fail "stderr: $(e2e_stderr)"
}

# A long text under an address-space limit that leaves the editor room to
# edit but not for another copy of its text: saving works, and a hang-up
# leaves a complete rescue. Both are written as they are made.
case_long_text_under_memory_limit() {
    e2e_init "$1"
    e2e_limit "--as=${E2E_RESCUE_AS:-84000000}" || return 0
    # 150,000 lines, 9 MB.
    yes 'a line of the long text that fills the memory of the editor' | head -n 150000 |
        head -c -1 >"$E2E_WORK/long.txt"
    e2e_start long.txt
    e2e_wait_for "a line of the long text"
    e2e_type "typed "
    e2e_wait_for "typed a line"
    e2e_key C-s
    e2e_wait_for "Saved (TXT): long.txt"
    [ "$(head -c 12 "$E2E_WORK/long.txt")" = "typed a line" ] || e2e_fail "saved: $(head -c 40 "$E2E_WORK/long.txt")"
    e2e_type "again "
    e2e_wait_for "typed again a line"
    local server
    server=$(e2e_tmux display -p '#{pid}')
    e2e_tmux kill-server
    e2e_wait_pid_gone "$server" "$E2E_TIMEOUT"
    e2e_wait_pid_gone "$E2E_PID" 30
    e2e_stderr | grep -qF "unsaved changes written to $E2E_WORK/long.save.txt" || e2e_fail "stderr: $(e2e_stderr)"
    # Complete: the saved text with the second typing in it.
    { printf 'typed again '; tail -c +7 "$E2E_WORK/long.txt"; } | cmp - "$E2E_WORK/long.save.txt" >&2 ||
        e2e_fail "the rescue is not the text"
}

for c in case_hang_up case_sigterm_then_next_start case_nothing_after_save case_unnamed_document case_input_ends \
    case_two_signals case_other_ending_signals case_full_file_system case_attacker_in_shared_folder \
    case_long_text_under_memory_limit; do
    ("$c" "$1") || { echo "in $c" >&2; exit 1; }
done
e2e_pass
