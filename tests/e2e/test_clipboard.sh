#!/bin/bash
# Copy, cut and paste through a fake X clipboard program, as a user does them.
source "$(dirname "$0")/lib.sh"

# xclip both ways: saves its input to $HOME/clip, prints that file on -out.
fake_xclip() {
    e2e_fake_tool xclip 'case "$*" in *-out*) cat "$HOME/clip" ;; *) cat >"$HOME/clip" ;; esac'
}

case_copy_then_paste() {
    e2e_init "$1"
    fake_xclip
    e2e_env DISPLAY=:0
    e2e_start doc.txt
    e2e_wait_for "New file: doc.txt"  # the first frame: keys are read raw from here on
    e2e_type "hello"
    e2e_wait_for "hello"
    e2e_key C-a
    e2e_wait_for "All selected."
    e2e_key C-c
    e2e_wait_for "Copied 5 character(s) to clipboard."
    [ "$(od -An -c "$E2E_HOME/clip")" = "$(printf hello | od -An -c)" ] ||
        e2e_fail "clipboard file holds [$(cat "$E2E_HOME/clip")]"
    e2e_key C-v
    e2e_wait_for "Pasted 5 character(s)."
    e2e_wait_for "hellohello"

    # Text from outside, over a selection, by the command-mode letter.
    printf 'one\ntwo' >"$E2E_HOME/clip"
    e2e_key S-Left S-Left S-Left S-Left S-Left
    e2e_key Escape
    e2e_type "v"
    e2e_wait_for "Pasted 7 character(s)."
    e2e_assert_row 1 " helloone"
    e2e_assert_row 2 " two"
    e2e_key Escape
    e2e_type "s"
    e2e_wait_for "Saved"
    [ "$(e2e_file doc.txt)" = "$(printf 'helloone\ntwo')" ] || e2e_fail "saved: $(e2e_file doc.txt)"

    # Cut the second line's text and put it back in front.
    e2e_key Home S-Right S-Right S-Right
    e2e_key C-x
    e2e_wait_for "Cut 3 character(s) to clipboard."
    [ "$(cat "$E2E_HOME/clip")" = two ] || e2e_fail "cut handed over [$(cat "$E2E_HOME/clip")]"
    e2e_key Up Home C-v
    e2e_wait_for "twohelloone"
    e2e_key C-q
    e2e_wait_for "Save before exit?"
    e2e_type "n"
    e2e_wait_exit 0
    e2e_assert_tty_restored
}

# xclip that never copies; its paste says when it is waiting and answers
# "SYS" only once the test has made its move, unless its time is up first.
fake_hanging_xclip() {
    e2e_fake_tool xclip 'case "$*" in *-out*) ;; *) exec sleep 60 ;; esac
echo waiting >"$HOME/waiting"
while [ ! -e "$HOME/go" ]; do sleep 0.01; done
printf SYS'
}

# The size of the pane's terminal as the kernel has it: once it is H x W,
# the resize signal has been sent.
tty_size_is() {
    [ "$(stty -F "$(e2e_tmux display -p -t main '#{pane_tty}')" size 2>/dev/null)" = "$2 $1" ]
}

# Starts a paste that waits on the program, runs CMD... while it waits, then
# lets the program answer. Status 0 when the answer came in time (CMD ran
# during the wait), 1 when the time ran out first (the internal clipboard
# served).
paste_with() {
    rm -f "$E2E_HOME/waiting" "$E2E_HOME/go"
    e2e_key C-v
    e2e_wait_file "$E2E_HOME/waiting" "the paste program did not start"
    "$@"
    : >"$E2E_HOME/go"
}

# A clipboard program that never answers: each command gives up after its two
# seconds and the internal clipboard serves. A resize or a signal that comes
# while the editor waits is handled afterwards. On a machine so busy that the
# two seconds run out before the test has made its move, it tries again.
case_hung_program() {
    e2e_init "$1"
    fake_hanging_xclip
    e2e_env DISPLAY=:0
    e2e_start
    e2e_wait_for "Ln 1/1"
    e2e_type "abc"
    e2e_key C-a C-c
    e2e_wait_for "Copied 3 character(s) (internal clipboard" 6
    local doc=abc attempt w=60 h=20
    for attempt in 1 2 3 4 5; do
        paste_with e2e_tmux resize-window -t main -x $w -y $h
        e2e_wait_until "$E2E_TIMEOUT" "a terminal of ${w}x$h" tty_size_is $w $h
        e2e_wait_for_re "${doc}(SYS|abc)"
        e2e_wait_until "$E2E_TIMEOUT" "a frame $w wide: the resize was lost" e2e_rule_width_is $w
        e2e_screen | grep -qF "${doc}SYS" && break
        doc=${doc}abc
        [ $w = 60 ] && { w=80; h=24; } || { w=60; h=20; }
        [ $attempt -lt 5 ] || e2e_fail "the paste always timed out before the resize was sent"
    done
    e2e_wait_for "Pasted 3 character(s)."
}

# A termination request during the wait ends the program once the paste is
# over: the rescue file holds the pasted text.
case_signal_while_pasting() {
    e2e_init "$1"
    fake_hanging_xclip
    e2e_env DISPLAY=:0
    local attempt rescued
    for attempt in 1 2 3 4 5; do
        [ $attempt = 1 ] || e2e_restart
        rm -f "$E2E_WORK"/doc*
        e2e_start doc.txt
        e2e_wait_for "New file: doc.txt"
        e2e_type "abc"
        e2e_wait_for "Col 4"
        paste_with e2e_signal TERM
        e2e_wait_exit 143 6
        e2e_assert_tty_restored
        rescued=$(cat "$E2E_WORK/doc.save.txt" 2>/dev/null)
        [ "$rescued" = abcSYS ] && return
        [ "$rescued" = abc ] || e2e_fail "rescued [$rescued]"
    done
    e2e_fail "the paste always timed out before the signal was sent"
}

# Each case in its own subshell, with its own tmux server and temp folder.
# A paste program that leaves a child reading the terminal: the child cannot
# open it, and the keys typed next reach the document.
case_paste_program_leaves_a_terminal_reader() {
    e2e_init "$1"
    e2e_fake_tool pbpaste '(cat /dev/tty >"$HOME/stolen" 2>/dev/null; echo "status $?" >"$HOME/reader") </dev/null >/dev/null 2>&1 &
printf pasted'
    e2e_start
    e2e_wait_for "Ln 1/1"
    e2e_key C-v
    e2e_wait_for "Pasted 6 character(s)."
    e2e_type "abc"
    e2e_wait_for "pastedabc"
    e2e_type "def"
    e2e_wait_for "pastedabcdef"
    e2e_wait_file "$E2E_HOME/reader" "the reader is still reading the terminal"
    [ "$(cat "$E2E_HOME/reader")" != "status 0" ] || e2e_fail "the reader could read the terminal"
    [ ! -s "$E2E_HOME/stolen" ] || e2e_fail "keys taken by the reader: $(cat "$E2E_HOME/stolen")"
    e2e_key C-q
    e2e_wait_for "Save before exit?"
    e2e_type "n"
    e2e_wait_exit 0
    e2e_assert_tty_restored
}

for c in case_copy_then_paste case_hung_program case_signal_while_pasting case_paste_program_leaves_a_terminal_reader; do
    ("$c" "$1") || { echo "in $c" >&2; exit 1; }
done
e2e_pass
