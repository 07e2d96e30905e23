#!/bin/bash
# However the program ends, the terminal gets its modes back.
source "$(dirname "$0")/lib.sh"

case_sigterm() {
    e2e_init "$1"
    e2e_start --key-debug
    e2e_wait_for "Press Ctrl+C or Ctrl+D to quit."
    e2e_signal TERM
    e2e_wait_exit 143
    e2e_assert_tty_restored
}

case_sigint() {
    e2e_init "$1"
    e2e_start --key-debug
    e2e_wait_for "Press Ctrl+C or Ctrl+D to quit."
    e2e_signal INT
    e2e_wait_exit 1
    e2e_assert_tty_restored
    [ "$(e2e_stderr)" = "inkwren: interrupted" ] || e2e_fail "stderr: $(e2e_stderr)"
}

case_ctrl_d() {
    e2e_init "$1"
    e2e_start --key-debug
    e2e_wait_for "Press Ctrl+C or Ctrl+D to quit."
    e2e_key C-d
    e2e_wait_exit 0
    e2e_assert_tty_restored
}

# Keys come from an empty file while the screen is the terminal: reading
# fails, the error ends the program after the screen wrapper restored it.
case_error() {
    e2e_init "$1"
    e2e_stdin /dev/null
    e2e_start --key-debug
    e2e_wait_exit 1
    e2e_assert_tty_restored
    [ "$(e2e_stderr)" = "inkwren: cannot read from the terminal" ] || e2e_fail "stderr: $(e2e_stderr)"
}

case_bad_locale() {
    e2e_init "$1"
    e2e_env LC_ALL=xx_NOWHERE.UTF-8
    e2e_start --key-debug
    e2e_wait_exit 1
    e2e_assert_tty_restored
    e2e_stderr | grep -qF "LC_ALL=xx_NOWHERE.UTF-8" || e2e_fail "stderr: $(e2e_stderr)"
}

case_unknown_terminal() {
    e2e_init "$1"
    e2e_env TERM=no-such-terminal
    e2e_start --key-debug
    e2e_wait_exit 1
    e2e_assert_tty_restored
    [ "$(e2e_stderr)" = 'inkwren: cannot use the terminal "no-such-terminal"' ] || e2e_fail "stderr: $(e2e_stderr)"
}

# Each case in its own subshell, with its own tmux server and temp folder.
for c in case_sigterm case_sigint case_ctrl_d case_error case_bad_locale case_unknown_terminal; do
    ("$c" "$1") || { echo "in $c" >&2; exit 1; }
done
e2e_pass
