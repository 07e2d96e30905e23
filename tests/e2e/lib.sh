# End-to-end helpers: drive the real binary in a private tmux server, as a
# user would, and look at the screen and the files on disk.
#
#   source "$(dirname "$0")/lib.sh"
#   e2e_init "$1"                     # the binary; sets up a temp HOME, work dir, fake-tool dir
#                                     # (e2e_init_for_nobody for a case that acts as nobody)
#   e2e_fake_tool xclip 'cat > "$HOME/clip"'
#   e2e_start doc.txt                 # runs in $E2E_WORK, 80x24, TERM=screen
#   e2e_wait_for "doc.txt"
#   e2e_type "hello"; e2e_key Escape; e2e_type "s"
#   e2e_wait_exit 0
#   e2e_pass
#
# Every wait polls with a deadline; a failed check prints the screen and ends
# the script with status 1. The program gets a home and a temporary folder
# (TMPDIR) of its own inside the temp folder, so nothing in the machine's
# temporary folder changes a result. The tmux server and the temp folder are
# removed on exit whatever happens (a folder that cannot be removed is named).
# Texts the program wraps onto several rows are waited for with
# e2e_wait_for_wrapped, so that no result depends on the length of a path.

set -u

E2E_TIMEOUT=${E2E_TIMEOUT:-10}  # seconds for each wait unless given
E2E_ESC_PAUSE=0.15              # after ESC: the decoder joins bytes within 20 ms

e2e_init() {
    e2e_init_in "${TMPDIR:-/tmp}" "$1"
}

# e2e_init for a case that acts as nobody (the ordinary user the tests use):
# the temp folder lies where nobody can reach it, and it and the work folder
# are open to pass through (0755). A private TMPDIR (mode 0700, as a per-user
# one is) shuts nobody out at any depth: then the machine's /tmp serves.
e2e_init_for_nobody() {
    local base=${TMPDIR:-/tmp} shared
    if [ "$(id -u)" = 0 ] && ! e2e_as_nobody test -x "$base"; then
        for shared in /tmp /var/tmp /dev/shm; do
            if e2e_as_nobody test -x "$shared" && [ -w "$shared" ]; then
                base=$shared
                break
            fi
        done
    fi
    e2e_init_in "$base" "$1"
    chmod 755 "$E2E_TMP" "$E2E_WORK"
}

# Runs a command as nobody, in its own group and none else.
e2e_as_nobody() {
    if command -v setpriv >/dev/null; then
        setpriv --reuid=nobody --regid="$(id -gn nobody)" --clear-groups -- "$@"
    else
        runuser -u nobody -- "$@"
    fi
}

# e2e_init_in BASE BINARY: e2e_init with the temp folder made in BASE.
e2e_init_in() {
    E2E_BIN=$(realpath "$2")
    [ -x "$E2E_BIN" ] || { echo "e2e: no binary at $2" >&2; exit 1; }
    command -v tmux >/dev/null || { echo "e2e: tmux is missing" >&2; exit 1; }
    E2E_TMP=$(mktemp -d "$1/inkwren-e2e.XXXXXX") || { echo "e2e: cannot make a folder in $1" >&2; exit 1; }
    # Spelled as the program spells paths: a TMPDIR ending in "/" gives "//".
    E2E_TMP=$(realpath -s "$E2E_TMP")
    # tmux's socket lies in its folder: a socket's path has room for about
    # 100 bytes, so under a deep TMPDIR it goes to a folder of its own in /tmp.
    E2E_TMUX_DIR=$E2E_TMP
    if [ ${#E2E_TMP} -gt 50 ]; then
        E2E_TMUX_DIR=$(mktemp -d /tmp/inkwren-tmux.XXXXXX) || { echo "e2e: cannot make a folder in /tmp" >&2; exit 1; }
    fi
    E2E_HOME=$E2E_TMP/home
    E2E_WORK=$E2E_TMP/work
    E2E_FAKEBIN=$E2E_TMP/bin
    E2E_TMPDIR=$E2E_TMP/tmp
    mkdir -p "$E2E_HOME" "$E2E_WORK" "$E2E_FAKEBIN" "$E2E_TMPDIR"
    E2E_SOCKET=inkwren-e2e-$$-$RANDOM
    E2E_EXTRA_ENV=()
    E2E_STDIN=
    E2E_STARTED=0
    trap e2e_cleanup EXIT
    trap 'exit 1' INT TERM HUP
}

# After e2e_init: the program runs under a resource limit, given as prlimit's
# option (--fsize=160000, --as=...). Returns 1, with a note, where prlimit is
# missing, or for an address-space limit on a sanitizer build (its shadow
# memory takes terabytes): the case is then skipped.
e2e_limit() {
    command -v prlimit >/dev/null || { echo "note: no prlimit; the $1 case is skipped" >&2; return 1; }
    if [[ $1 == --as=* ]] && grep -qa "__asan_init" "$E2E_BIN"; then
        echo "note: sanitizer build; the address-space case is skipped" >&2
        return 1
    fi
    local real=$E2E_BIN
    E2E_BIN=$E2E_TMP/limited
    printf '#!/bin/sh\nexec prlimit %s -- "%s" "$@"\n' "$1" "$real" >"$E2E_BIN"
    chmod 755 "$E2E_BIN"
}

# Replace All through its two prompts (ESC r): every FIND becomes REPLACEMENT.
e2e_replace_all() {
    e2e_key Escape
    e2e_type "r"
    e2e_wait_for "Find:"
    e2e_type "$1"
    e2e_key Enter
    e2e_wait_for "Replace with:"
    e2e_type "$2"
    e2e_key Enter
}

e2e_cleanup() {
    local rc=$?
    if [ -n "${E2E_TMP:-}" ]; then
        e2e_tmux kill-server >/dev/null 2>&1
        # The hang-up makes an editor with unsaved text write a rescue file:
        # let it finish before its folder goes, also on a busy machine.
        if [ -n "${E2E_PID:-}" ]; then
            local deadline=$((SECONDS + 30))
            while kill -0 "$E2E_PID" 2>/dev/null && [ $SECONDS -lt $deadline ]; do
                sleep 0.02
            done
        fi
        rm -rf "$E2E_TMP" 2>/dev/null || { sleep 0.2; rm -rf "$E2E_TMP" 2>/dev/null; }
        [ ! -e "$E2E_TMP" ] || echo "e2e: could not remove $E2E_TMP" >&2
        [ "$E2E_TMUX_DIR" = "$E2E_TMP" ] || rm -rf "$E2E_TMUX_DIR"
    fi
    exit $rc
}

# tmux on the private server, its socket inside the temp folder (or its own).
e2e_tmux() {
    TMUX_TMPDIR=$E2E_TMUX_DIR tmux -L "$E2E_SOCKET" -f /dev/null "$@"
}

# A fake external program first on PATH: e2e_fake_tool NAME 'shell body'.
e2e_fake_tool() {
    printf '#!/bin/sh\n%s\n' "$2" >"$E2E_FAKEBIN/$1"
    chmod +x "$E2E_FAKEBIN/$1"
}

# Extra environment for the program: e2e_env VAR=value ... (before e2e_start).
e2e_env() {
    E2E_EXTRA_ENV+=("$@")
}

# Standard input for the program instead of the terminal (before e2e_start).
e2e_stdin() {
    E2E_STDIN=$1
}

# Starts the binary with the given arguments in a fresh 80x24 pane. Its stderr
# goes to a file (e2e_stderr); its status to another (e2e_wait_exit). The
# terminal modes are recorded before and after the run (e2e_assert_tty_restored).
e2e_start() {
    [ "$E2E_STARTED" = 0 ] || e2e_fail "e2e_start called twice"
    E2E_STARTED=1
    local runner=$E2E_TMP/run.sh
    cat >"$runner" <<'EOF'
#!/bin/bash
# run.sh TMPDIR STDIN BINARY ARGS...: the pane's command.
t=$1; in=$2; shift 2
stty -a >"$t/stty.before" 2>&1
if [ "$in" = - ]; then
    bash -c 'echo $$ >"$0/pid"; exec "$@" 2>"$0/stderr"' "$t" "$@"
else
    bash -c 'echo $$ >"$0/pid"; f=$1; shift; exec "$@" 2>"$0/stderr" <"$f"' "$t" "$in" "$@"
fi
echo $? >"$t/status.tmp" && mv "$t/status.tmp" "$t/status"
stty -a >"$t/stty.after" 2>&1
exec sleep 100000
EOF
    local env=(env -i "HOME=$E2E_HOME" "TMPDIR=$E2E_TMPDIR" LANG=C.UTF-8 TERM=screen "PATH=$E2E_FAKEBIN:/usr/bin:/bin")
    # Sanitizer reports land in files that e2e_wait_exit checks.
    env+=("ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0:log_path=$E2E_TMP/asan")
    env+=("UBSAN_OPTIONS=${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}log_path=$E2E_TMP/ubsan")
    env+=("${E2E_EXTRA_ENV[@]}")
    e2e_tmux new-session -d -s main -x 80 -y 24 -c "$E2E_WORK" \
        "${env[@]}" bash "$runner" "$E2E_TMP" "${E2E_STDIN:--}" "$E2E_BIN" "$@" ||
        e2e_fail "tmux could not start"
    e2e_wait_file "$E2E_TMP/pid" "the program did not start"
    E2E_PID=$(cat "$E2E_TMP/pid")
}

# Waits until FILE exists and is not empty, else fails with MESSAGE.
e2e_wait_file() {
    e2e_poll "$E2E_TIMEOUT" "$2" test -s "$1"
}

# After a run has ended: removes its pane and records so that e2e_start can
# run the program again with the same home and work folders.
e2e_restart() {
    e2e_tmux kill-server >/dev/null 2>&1
    # A server of the old name may still be on its way out and refuse the next
    # session ("server exited unexpectedly"): the next run gets a name of its own.
    E2E_SOCKET=inkwren-e2e-$$-$RANDOM
    rm -f "$E2E_TMP"/pid "$E2E_TMP"/status "$E2E_TMP"/stderr "$E2E_TMP"/stty.before "$E2E_TMP"/stty.after
    E2E_STARTED=0
}

# Literal text, as typed.
e2e_type() {
    e2e_tmux send-keys -t main -l -- "$1"
}

# tmux key names (Enter, Escape, Up, C-s, M-x, F1, BSpace, ...), one at a time;
# after Escape it waits so that the next key is not read as part of a sequence.
e2e_key() {
    local k
    for k in "$@"; do
        e2e_tmux send-keys -t main "$k"
        if [ "$k" = Escape ] || [ "$k" = Esc ]; then sleep "$E2E_ESC_PAUSE"; fi
    done
}

# Raw bytes in hex, sent in one write: e2e_hex 1b 5b 41.
e2e_hex() {
    e2e_tmux send-keys -t main -H "$@"
    if [ "${!#}" = 1b ]; then sleep "$E2E_ESC_PAUSE"; fi
}

# The screen as text (-e: with attributes as escape sequences).
e2e_screen() {
    e2e_tmux capture-pane -p -t main "$@"
}

# Row N (0-based) of the screen.
e2e_row() {
    e2e_screen | sed -n "$(($1 + 1))p"
}

# Waits until the screen contains TEXT (a fixed string). e2e_wait_for TEXT [SECONDS]
e2e_wait_for() {
    e2e_wait_until "${2:-$E2E_TIMEOUT}" "$1" e2e_screen_has "$1"
}

e2e_screen_has() {
    e2e_screen | grep -qF -- "$1"
}

# The screen as one line: each row without its blanks at either end, the rows
# joined by single spaces, so that a text the program broke at spaces onto
# rows of their own (a question box's) reads as it was written.
e2e_screen_joined() {
    e2e_screen | sed 's/^ *//; s/ *$//' | paste -sd ' '
}

# Waits until TEXT is on the screen, on one row or broken at spaces across
# rows that follow one another: for texts whose wrap depends on a path's
# length. e2e_wait_for_wrapped TEXT [SECONDS]
e2e_wait_for_wrapped() {
    e2e_wait_until "${2:-$E2E_TIMEOUT}" "$1 (across rows)" e2e_screen_joined_has "$1"
}

e2e_screen_joined_has() {
    e2e_screen_joined | grep -qF -- "$1"
}

# Waits until the screen matches an extended regular expression.
e2e_wait_for_re() {
    e2e_poll "${2:-$E2E_TIMEOUT}" "timed out waiting for /$1/" e2e_screen_matches "$1"
}

e2e_screen_matches() {
    e2e_screen | grep -qE -- "$1"
}

# Every wait: polls until CMD... succeeds, else fails with MESSAGE once
# SECONDS have passed. e2e_poll SECONDS MESSAGE CMD...
e2e_poll() {
    local deadline=$((SECONDS + $1)) message=$2
    shift 2
    until "$@"; do
        [ $SECONDS -lt $deadline ] || e2e_fail "$message"
        sleep 0.05
    done
}

# Polls until the command succeeds: e2e_wait_until SECONDS "what it waits for" CMD...
e2e_wait_until() {
    local seconds=$1 what=$2
    shift 2
    e2e_poll "$seconds" "timed out waiting for: $what" "$@"
}

# Waits until TEXT is no longer on the screen.
e2e_wait_gone() {
    e2e_poll "${2:-$E2E_TIMEOUT}" "timed out waiting for this to go: $1" e2e_not e2e_screen_has "$1"
}

# Succeeds when CMD... fails.
e2e_not() {
    ! "$@"
}

# The editor's end-of-document rule is drawn for width W (the rule leaves the
# last column free; wc counts the line's newline instead).
e2e_rule_width_is() {
    [ "$(e2e_screen | grep -E ' End ─' | sed 's/ *$//' | LC_ALL=C.UTF-8 wc -m)" = "$1" ]
}

# Row N must read exactly TEXT (trailing blanks ignored).
e2e_assert_row() {
    local row
    row=$(e2e_row "$1" | sed 's/ *$//')
    [ "$row" = "$2" ] || e2e_fail "row $1 is [$row], expected [$2]"
}

e2e_assert_screen_has() {
    e2e_screen | grep -qF -- "$1" || e2e_fail "not on the screen: $1"
}

e2e_assert_screen_lacks() {
    ! e2e_screen | grep -qF -- "$1" || e2e_fail "on the screen but should not be: $1"
}

# Sends a signal to the program: e2e_signal TERM.
e2e_signal() {
    kill -s "$1" "$E2E_PID" || e2e_fail "could not send $1"
}

# Waits for the program to end; with STATUS, checks its exit status (128+n
# after signal n); the status is left in E2E_STATUS. Fails on any sanitizer report.
e2e_wait_exit() {
    e2e_poll "${2:-$E2E_TIMEOUT}" "the program did not end" test -f "$E2E_TMP/status"
    E2E_STATUS=$(cat "$E2E_TMP/status")
    if compgen -G "$E2E_TMP/asan*" >/dev/null || compgen -G "$E2E_TMP/ubsan*" >/dev/null; then
        cat "$E2E_TMP"/asan* "$E2E_TMP"/ubsan* 2>/dev/null >&2
        e2e_fail "sanitizer report"
    fi
    if [ $# -ge 1 ] && [ "$1" != "$E2E_STATUS" ]; then
        e2e_fail "exit status $E2E_STATUS, expected $1"
    fi
}

# Waits until process PID has ended, at most SECONDS (for a program whose
# terminal is gone, so that no status is recorded).
e2e_wait_pid_gone() {
    e2e_poll "$2" "process $1 still running after $2 s" e2e_not e2e_pid_alive "$1"
}

e2e_pid_alive() {
    kill -0 "$1" 2>/dev/null
}

# What the program wrote to standard error (after it ended).
e2e_stderr() {
    cat "$E2E_TMP/stderr" 2>/dev/null
}

# The terminal modes after the run must equal those before it.
e2e_assert_tty_restored() {
    e2e_wait_file "$E2E_TMP/stty.after" "no terminal state after the run"
    if ! diff "$E2E_TMP/stty.before" "$E2E_TMP/stty.after" >&2; then
        e2e_fail "terminal modes not restored"
    fi
    grep -qE '(^| )icanon( |$)' "$E2E_TMP/stty.after" && grep -qE '(^| )echo( |$)' "$E2E_TMP/stty.after" ||
        e2e_fail "echo or icanon off after the run"
}

# A file's contents, relative to the work folder unless absolute.
e2e_file() {
    case $1 in
    /*) cat -- "$1" ;;
    *) cat -- "$E2E_WORK/$1" ;;
    esac
}

e2e_fail() {
    echo "FAIL: $*" >&2
    if [ -n "${E2E_TMP:-}" ] && [ "${E2E_STARTED:-0}" = 1 ]; then
        echo "---- screen ----" >&2
        e2e_screen >&2 2>/dev/null
        echo "---- stderr ----" >&2
        e2e_stderr >&2
    fi
    exit 1
}

e2e_pass() {
    echo "PASS: $(basename "$0")"
    exit 0
}
