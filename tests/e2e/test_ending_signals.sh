#!/bin/bash
# An ending signal never waits for a key: whenever it comes, while keys pour
# in, in any screen that waits for a key, or with nothing happening, the
# editor ends at once with the text rescued and the terminal given back.
source "$(dirname "$0")/lib.sh"

ROUNDS=${INKWREN_SIGNAL_ROUNDS:-20}
END_WITHIN=${INKWREN_END_WITHIN:-3}  # seconds from the signal to the process gone

# Milliseconds since the epoch, without starting a program.
now_ms() {
    local t=${EPOCHREALTIME/[.,]/}
    echo $((t / 1000))
}

# Sends TERM and notes when.
send_term() {
    TERM_SENT_MS=$(now_ms)
    kill -s TERM "$E2E_PID"
}

# The program ended by that TERM within END_WITHIN seconds, the terminal given back.
assert_ended_by_term() {
    while kill -0 "$E2E_PID" 2>/dev/null; do
        [ $(($(now_ms) - TERM_SENT_MS)) -le $((END_WITHIN * 1000)) ] ||
            e2e_fail "$1: still running $END_WITHIN s after the signal"
        sleep 0.005
    done
    [ -z "${INKWREN_SIGNAL_VERBOSE:-}" ] || echo "$1: ended $(($(now_ms) - TERM_SENT_MS)) ms after TERM" >&2
    e2e_wait_exit 143
    e2e_assert_tty_restored
}

# The rescue holds the document as it was at some instant: whole chunks of
# what was typed, maybe part of the last, then the original text.
assert_whole_rescue() {
    local saved
    saved=$(e2e_file doc.save.txt) || e2e_fail "$1: no rescue file: $(ls "$E2E_WORK")"
    [[ $saved =~ ^(abc\ )*(a|ab|abc)?original$ ]] || e2e_fail "$1: rescue file holds [$saved]"
    [ "$(e2e_file doc.txt)" = "original" ] || e2e_fail "$1: the original changed"
    e2e_stderr | grep -qF "unsaved changes written to $E2E_WORK/doc.save.txt" || e2e_fail "$1: stderr: $(e2e_stderr)"
}

fresh_document() {
    rm -f "$E2E_WORK"/*
    printf 'original' >"$E2E_WORK/doc.txt"
}

# Keys stream in; TERM comes at a random instant and the keys stop with it, so
# that a signal left waiting for the next key would wait for ever.
case_term_while_typing() {
    e2e_init "$1"
    local round typist
    for round in $(seq "$ROUNDS"); do
        fresh_document
        e2e_start doc.txt
        e2e_wait_for "original"
        (while :; do e2e_type "abc "; done) &
        typist=$!
        e2e_wait_for "abc original"
        sleep "0.$((RANDOM % 300))"
        send_term
        kill "$typist"
        wait "$typist" 2>/dev/null
        assert_ended_by_term "round $round"
        assert_whole_rescue "round $round"
        e2e_restart
    done
}

# A shutdown: TERM, then KILL a little later. With nothing typed meanwhile the
# editor has ended, its text rescued, before the KILL comes.
case_term_then_kill_while_idle() {
    e2e_init "$1"
    fresh_document
    e2e_start doc.txt
    e2e_wait_for "original"
    e2e_type "abc "
    e2e_wait_for "abc original"
    sleep 0.5
    send_term
    assert_ended_by_term "idle"
    kill -s KILL "$E2E_PID" 2>/dev/null
    assert_whole_rescue "idle"
}

# Every screen that waits for a key of its own ends alike.
case_term_in_each_key_loop() {
    e2e_init "$1"
    local loop
    for loop in question save_as find browser help picker; do
        fresh_document
        e2e_start doc.txt
        e2e_wait_for "original"
        e2e_type "abc "
        e2e_wait_for "abc original"
        case $loop in
        question) e2e_key C-q && e2e_wait_for "Save before exit?" ;;
        save_as) e2e_key Escape && e2e_type "a" && e2e_wait_for "Filename:" ;;
        find) e2e_key C-f && e2e_wait_for "Find:" ;;
        browser) e2e_key C-o && e2e_wait_for "Save before opening?" && e2e_type "n" && e2e_wait_for "Bksp parent" ;;
        help) e2e_key C-Space && e2e_wait_for "Inkwren help" ;;
        picker) e2e_key Escape && e2e_type "k" && e2e_wait_for " characters" ;;
        esac
        sleep 0.3
        send_term
        assert_ended_by_term "$loop"
        assert_whole_rescue "$loop"
        e2e_restart
    done
    # The raw key display has nothing to rescue.
    e2e_start --key-debug
    e2e_wait_for "Key debug"
    sleep 0.3
    send_term
    assert_ended_by_term "key debug"
}

for c in case_term_while_typing case_term_then_kill_while_idle case_term_in_each_key_loop; do
    ("$c" "$1") || { echo "in $c" >&2; exit 1; }
done
e2e_pass
