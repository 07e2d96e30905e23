#!/bin/bash
# Every screen that waits for a key survives resizes and signals, and a
# terminal that goes away ends the program at once with the terminal restored.
source "$(dirname "$0")/lib.sh"

QUESTION="Unsaved changes. Save before exit? [y/n/c]"
BOLD_REFUSED="Bold is not supported in plain-text formats"

pane_size_is() {
    [ "$(e2e_tmux display -p -t main '#{pane_width}x#{pane_height}')" = "$1" ]
}

# Resizes the window and waits until the pane has the new size.
resize() {
    e2e_tmux resize-window -t main -x "$1" -y "$2"
    e2e_wait_until "$E2E_TIMEOUT" "a pane of $1x$2" pane_size_is "$1x$2"
}

wait_rule_width() {
    e2e_wait_until "$E2E_TIMEOUT" "a frame $1 wide" e2e_rule_width_is "$1"
}

# The refused-bold notice is drawn centred on a W x H screen: its text row is
# the box's middle one and begins one cell inside the box.
notice_centred() {
    local full="$BOLD_REFUSED (.txt / .md / .fountain)"
    local w=$1 h=$2 bw=$((${#full} + 4))
    [ $bw -le $((w - 4)) ] || bw=$((w - 4))
    local row=$(((h - 3) / 2 + 1)) col=$(((w - bw) / 2 + 1))
    e2e_row "$row" | grep -q "^ \{$col\}$BOLD_REFUSED "
}

notice_at() {
    e2e_wait_until "$E2E_TIMEOUT" "the notice centred on $1x$2" notice_centred "$1" "$2"
}

leave_without_saving() {
    e2e_key C-q
    e2e_wait_for "$QUESTION"
    e2e_type "n"
    e2e_wait_exit 0
    e2e_assert_tty_restored
}

case_resize_in_command_mode() {
    e2e_init "$1"
    e2e_start
    e2e_wait_for "Ln 1/1"
    e2e_type "abc"
    e2e_key Escape
    e2e_wait_for "CMD"
    resize 60 20
    wait_rule_width 60
    e2e_assert_screen_has "CMD"
    # Still in command mode: "e" selects all instead of being typed.
    e2e_type "e"
    e2e_wait_for "All selected."
    e2e_assert_screen_lacks "abce"
    resize 80 24
    wait_rule_width 80
    leave_without_saving
}

case_resize_at_notice() {
    e2e_init "$1"
    printf 'plain\n' >"$E2E_WORK/doc.txt"
    e2e_start doc.txt
    e2e_wait_for "plain"
    e2e_key C-b
    e2e_wait_for "$BOLD_REFUSED"
    notice_at 80 24
    # Each resize draws the frame and the notice again, centred on the new size.
    resize 100 30
    wait_rule_width 100
    notice_at 100 30
    resize 70 20
    wait_rule_width 70
    notice_at 70 20
    # The key that closes the notice is used up by it.
    e2e_type "x"
    e2e_wait_gone "$BOLD_REFUSED"
    e2e_assert_screen_lacks "xplain"
    e2e_key C-q
    e2e_wait_exit 0
    [ "$(e2e_file doc.txt)" = "plain" ] || e2e_fail "document changed: $(e2e_file doc.txt)"
}

case_resize_in_file_browser() {
    e2e_init "$1"
    : >"$E2E_WORK/a.txt"
    : >"$E2E_WORK/b.txt"
    e2e_start
    e2e_wait_for "Ln 1/1"
    e2e_key C-o
    e2e_wait_for "a.txt"
    e2e_key Down Down
    resize 50 12
    e2e_wait_for_re "^>  b\.txt"
    e2e_key Escape
    e2e_wait_for "Open cancelled."
    e2e_key C-q
    e2e_wait_exit 0
}

# The terminal window closes while the exit question waits: the process is
# gone within two seconds.
case_terminal_killed_at_exit_question() {
    e2e_init "$1"
    e2e_start
    e2e_wait_for "Ln 1/1"
    e2e_type "unsaved words"
    e2e_wait_for "unsaved words"
    e2e_key C-q
    e2e_wait_for "$QUESTION"
    local server
    server=$(e2e_tmux display -p '#{pid}')
    e2e_tmux kill-server
    # The two seconds count from the moment the terminal is gone.
    e2e_wait_pid_gone "$server" "$E2E_TIMEOUT"
    e2e_wait_pid_gone "$E2E_PID" 2
}

# Keys come through a pipe that closes while the exit question waits: end of
# input in a nested key loop ends the program like it does in the main loop.
case_input_ends_at_exit_question() {
    e2e_init "$1"
    local fifo=$E2E_TMP/keys
    mkfifo "$fifo"
    e2e_stdin "$fifo"
    e2e_start
    exec 3>"$fifo"
    e2e_wait_for "Ln 1/1"
    printf 'typed' >&3
    e2e_wait_for "typed"
    printf '\021' >&3
    e2e_wait_for "$QUESTION"
    exec 3>&-
    e2e_wait_pid_gone "$E2E_PID" 2
    e2e_wait_exit 1
    e2e_assert_tty_restored
    [ "$(e2e_stderr | head -n 1)" = "inkwren: cannot read from the terminal" ] || e2e_fail "stderr: $(e2e_stderr)"
}

case_sigtstp_storm() {
    e2e_init "$1"
    e2e_start doc.txt
    e2e_wait_for "doc.txt"
    e2e_type "before the storm"
    e2e_wait_for "before the storm"
    local i
    for i in $(seq 400); do
        kill -s TSTP "$E2E_PID" 2>/dev/null || e2e_fail "the editor ended after $i signals"
        sleep 0.002
    done
    e2e_type ", after it"
    e2e_wait_for "before the storm, after it"
    e2e_key Escape
    e2e_type "s"
    e2e_wait_for "Saved"
    [ "$(e2e_file doc.txt)" = "before the storm, after it" ] || e2e_fail "saved: $(e2e_file doc.txt)"
    e2e_key C-q
    e2e_wait_exit 0
    e2e_assert_tty_restored
}

# Signals the editor does not handle otherwise give the terminal back before
# the process ends the way the signal asks.
case_other_signals() {
    local sig status
    for sig in QUIT:131 USR1:138 USR2:140 ALRM:142; do
        (
            e2e_init "$1"
            e2e_start
            e2e_wait_for "Ln 1/1"
            e2e_signal "${sig%:*}"
            e2e_wait_exit "${sig#*:}"
            e2e_assert_tty_restored
        ) || e2e_fail "signal ${sig%:*}"
    done
}

case_dumb_terminal() {
    e2e_init "$1"
    e2e_env TERM=dumb
    e2e_start doc.txt
    e2e_wait_exit 1
    e2e_assert_tty_restored
    [ "$(e2e_stderr)" = 'inkwren: cannot use the terminal "dumb": it cannot move the cursor' ] ||
        e2e_fail "stderr: $(e2e_stderr)"
}

for c in case_resize_in_command_mode case_resize_at_notice case_resize_in_file_browser \
    case_terminal_killed_at_exit_question case_input_ends_at_exit_question case_sigtstp_storm \
    case_other_signals case_dumb_terminal; do
    ("$c" "$1") || { echo "in $c" >&2; exit 1; }
done
e2e_pass
