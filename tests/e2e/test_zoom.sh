#!/bin/bash
# Zoom as a user meets it: a terminal that cannot be zoomed from inside says
# so; an xterm-like terminal takes the new size, which the next start keeps;
# --font-debug prints the font report.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
conf=$E2E_HOME/.config/inkwren/inkwren.conf

# tmux's own terminal (TERM=screen): the notice, closed by one key that is not typed.
e2e_start
e2e_wait_for "Ln 1/1"
e2e_wait_for "zoom 14pt"
e2e_assert_screen_has "[none]"
e2e_hex 1c
e2e_wait_for "Zoom not available — use Ctrl+= in foot"
e2e_type "x"
e2e_wait_gone "Zoom not available"
e2e_wait_for "zoom 16pt"
e2e_key Escape
e2e_type "0"
e2e_wait_for "Zoom not available — use Ctrl+0 in foot"
e2e_type "y"
e2e_wait_gone "Zoom not available"
e2e_wait_for "0 words"
e2e_key C-q
e2e_wait_exit 0
! grep -q "font_size" "$conf" 2>/dev/null || e2e_fail "a size was saved that the terminal never took"

# An xterm-like terminal: the size is sent, shown and saved.
e2e_restart
e2e_env TERM=xterm-256color
e2e_start
e2e_wait_for "[xterm]"
e2e_wait_for "zoom 14pt"
# The start-up size goes out after the first frame, and the terminal is given
# 0.3 s to take it: a key typed meanwhile waits. A one-byte key, since an ESC
# waiting with the next key would be read as one sequence with it.
e2e_hex 1c
e2e_wait_for "Zoom: 16pt"
e2e_wait_for "zoom 16pt"
grep -qx "font_size: 16" "$conf" || e2e_fail "font_size 16 not saved: $(cat "$conf")"
e2e_hex 1d
e2e_wait_for "Zoom: 14pt"
# A key has been read, so the start-up wait is over: ESC and the next key
# arrive apart.
e2e_key Escape
e2e_type "+"
e2e_wait_for "Zoom: 16pt"
# A resize in the middle of it all keeps the editor going.
e2e_tmux resize-window -t main -x 70 -y 20
e2e_wait_for "zoom 16pt"
e2e_tmux resize-window -t main -x 80 -y 24
e2e_key C-q
e2e_wait_exit 0
e2e_assert_tty_restored

# The next start begins at the saved size.
e2e_restart
e2e_start
e2e_wait_for "zoom 16pt"
e2e_key C-q
e2e_wait_exit 0

# Ended by a signal (a closed window, a shutdown): the terminal gets its
# start-up size and cursor shape back all the same.
for sig in TERM HUP; do
    e2e_restart
    : >"$E2E_TMP/out.bin"
    sed -i 's/^font_size: .*/font_size: 16/' "$conf"
    e2e_start
    e2e_tmux pipe-pane -t main -o "cat >>'$E2E_TMP/out.bin'"
    e2e_wait_for "zoom 16pt"
    e2e_hex 1c  # one byte: it may come during the start-up wait
    e2e_wait_for "Zoom: 18pt"
    e2e_signal $sig
    e2e_wait_exit
    deadline=$((SECONDS + E2E_TIMEOUT))
    # The last size sent, whatever the shell prints about the signal after it.
    until [ "$(grep -ao $'\e]50;font=\\*-[0-9]*' "$E2E_TMP/out.bin" | tail -1)" = $'\e]50;font=*-16' ]; do
        [ $SECONDS -lt $deadline ] || e2e_fail "SIG$sig: the start-up size was not put back: $(cat -v "$E2E_TMP/out.bin" | tail -c 300)"
        sleep 0.05
    done
    grep -qaF $'\e[0 q' "$E2E_TMP/out.bin" || e2e_fail "SIG$sig: the cursor shape was not given back"
    e2e_assert_tty_restored
done

# The font report, without a controlling terminal (so never the console's).
report=$(setsid -w env -i "HOME=$E2E_HOME" "TMPDIR=$E2E_TMPDIR" TERM=xterm-256color TMUX=/tmp/x,1,0 "PATH=$E2E_FAKEBIN:/usr/bin:/bin" \
    "$E2E_BIN" --font-debug --key-debug </dev/null 2>&1) || e2e_fail "--font-debug failed: $report"
for want in "── inkwren font-debug ─" "  Detected kind : xterm" "  Reason        : TERM=xterm-256color" \
    "  In tmux       : True" "    TERM                     = xterm-256color" "    VTE_VERSION              = (unset)"; do
    grep -qF -- "$want" <<<"$report" || e2e_fail "not in the report: [$want]
$report"
done
e2e_pass
