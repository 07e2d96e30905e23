#!/bin/bash
# Start-up on a large old settings file: its keys cost time in proportion to
# their number, and an ending signal ends the start at once, terminal restored.
source "$(dirname "$0")/lib.sh"

# The old JSON settings file in the home with N keys, then typewriter on.
legacy_settings() {
    mkdir -p "$E2E_HOME/.config/inkwren"
    awk -v n="$1" 'BEGIN {
        printf "{"
        for (i = 0; i < n; i++) printf "\"k%d\": %d, ", i, i
        printf "\"typewriter\": true}"
    }' >"$E2E_HOME/.config/inkwren/config"
}

# Waits until the program has spent SECONDS of processor time (its start-up
# work), failing if its first frame comes before that.
wait_busy() {
    local ticks=$(($(getconf CLK_TCK) * $1 / 10))  # $1 in tenths of a second
    local deadline=$((SECONDS + 60))
    while :; do
        local used
        used=$(awk '{ print $14 + $15 }' "/proc/$E2E_PID/stat" 2>/dev/null) || e2e_fail "the program has gone"
        [ "$used" -ge "$ticks" ] && break
        [ $SECONDS -lt $deadline ] || e2e_fail "the program never got busy"
        sleep 0.02
    done
    ! e2e_screen | grep -qF "Ln 1/1" || e2e_fail "the start was over before the signal could interrupt it"
}

case_million_keys() {
    e2e_init "$1"
    legacy_settings 1000000
    e2e_start
    # Seconds even on a slow, busy machine; work in the square of the keys
    # would take hours.
    e2e_wait_for "Ln 1/1" 120
    e2e_key C-q
    e2e_wait_exit 0
    local dir=$E2E_HOME/.config/inkwren
    [ ! -e "$dir/config" ] || e2e_fail "the old settings file is still there"
    [ "$(grep -c '^k[0-9]*: ' "$dir/inkwren.conf")" = 1000000 ] || e2e_fail "keys missing from inkwren.conf"
    grep -qx "typewriter: yes" "$dir/inkwren.conf" || e2e_fail "typewriter setting not carried over"
    [ -z "$(e2e_stderr)" ] || e2e_fail "stderr: $(e2e_stderr)"
}

# SIGNAL STATUS: sent while the start is still reading the settings.
case_signal_during_start() {
    e2e_init "$1"
    legacy_settings 1000000
    e2e_start
    wait_busy 2
    e2e_signal "$2"
    e2e_wait_exit "$3" 30
    e2e_assert_tty_restored
    # No document was changed: nothing to rescue, nothing to say.
    [ -z "$(e2e_stderr)" ] || e2e_fail "stderr: $(e2e_stderr)"
    [ -z "$(ls "$E2E_WORK")" ] || e2e_fail "files left: $(ls "$E2E_WORK")"
}

# Each case in its own subshell, with its own tmux server and temp folder.
(case_million_keys "$1") || { echo "in case_million_keys" >&2; exit 1; }
(case_signal_during_start "$1" TERM 143) || { echo "in case_signal_during_start TERM" >&2; exit 1; }
(case_signal_during_start "$1" HUP 129) || { echo "in case_signal_during_start HUP" >&2; exit 1; }
e2e_pass
