#!/bin/bash
# A save that writes into the file itself (here: a file with another hard
# link) killed at any moment: afterwards the document is whole, old or new,
# or the next start names a complete copy of the new one. Each try kills the
# editor at a random moment of its save, or just after the copy appeared (in
# the middle of writing into the file); E2E_KILL_TRIES sets how many.
source "$(dirname "$0")/lib.sh"

TRIES=${E2E_KILL_TRIES:-3}

save() {
    e2e_key Escape
    e2e_type "s"
}

# Sends the save and kills the editor DELAY ms later, or with DELAY "write"
# as soon as the copy appears: in the middle of writing into the file.
kill_during_save() {
    local doc=$1 delay=$2 shown=$3 copy=$4 deadline
    e2e_start "$doc"
    e2e_wait_for "$shown" 60
    e2e_type "X"
    e2e_wait_for "X$shown" 30
    save
    if [ "$delay" = write ]; then
        deadline=$((SECONDS + 30))
        until [ -e "$E2E_WORK/$copy" ] || [ $SECONDS -ge $deadline ]; do :; done
    else
        sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
    fi
    kill -KILL "$E2E_PID"
    e2e_wait_exit 137 30
}

# Opens FILE in a fresh run and waits for TEXT.
opens_with() {
    e2e_restart
    e2e_start "$1"
    e2e_wait_for "$2" 60
    e2e_assert_screen_lacks "Error opening"
    e2e_tmux kill-server
    e2e_wait_pid_gone "$E2E_PID" 10
}

# After a kill: the document is whole, or the next start names a complete
# copy. Says which: old, new or the copy's name.
check_after_kill() {
    local doc=$1 shown=$2 copy=$3 try=$4
    if [ -e "$E2E_WORK/$copy" ]; then
        opens_with "$doc" "Rescue file found: $copy"
        if [ "${doc##*.}" = txt ]; then
            cmp -s "$E2E_WORK/$copy" "$E2E_TMP/new" || e2e_fail "try $try: $copy is not complete"
        else
            opens_with "$copy" "X$shown"
        fi
        echo "try $try: $copy" >&2
    elif cmp -s "$E2E_WORK/$doc" "$E2E_TMP/old"; then
        echo "try $try: old" >&2
    else
        if [ "${doc##*.}" = txt ]; then
            cmp -s "$E2E_WORK/$doc" "$E2E_TMP/new" || e2e_fail "try $try: $doc is neither old nor new"
        else
            opens_with "$doc" "X$shown"
        fi
        echo "try $try: new" >&2
    fi
    cmp -s "$E2E_WORK/$doc" "$E2E_WORK/other-name.${doc##*.}" || e2e_fail "try $try: the links differ"
}

# Kills the save of DOC (hard-linked, its content in old) at random moments.
kill_saves() {
    local doc=$1 shown=$2 copy=$3 i
    ln "$E2E_WORK/$doc" "$E2E_WORK/other-name.${doc##*.}"
    for i in $(seq "$TRIES"); do
        if [ $((i % 2)) = 0 ]; then
            kill_during_save "$doc" write "$shown" "$copy"
        else
            kill_during_save "$doc" $((RANDOM % 1600)) "$shown" "$copy"
        fi
        check_after_kill "$doc" "$shown" "$copy" "$i"
        # Back to the start for the next try, in the same file.
        rm -f "$E2E_WORK/$copy"
        cat "$E2E_TMP/old" >"$E2E_WORK/$doc"
        e2e_restart
    done
}

case_big_text_file() {
    e2e_init "$1"
    yes 'The quick brown fox jumps over the lazy dog, page after page of it.' | head -c 20000000 >"$E2E_TMP/old"
    cp "$E2E_TMP/old" "$E2E_WORK/doc.txt"
    { printf 'X'; cat "$E2E_TMP/old"; } >"$E2E_TMP/new"
    kill_saves doc.txt "The quick brown fox" doc.save.txt
}

# Text that does not compress, so that the package is large too.
case_big_odt_file() {
    e2e_init "$1"
    head -c 3000000 /dev/urandom | base64 -w 48 | sed 's/^/Zeile /' >"$E2E_WORK/doc.txt"
    local shown
    shown=$(head -n 1 "$E2E_WORK/doc.txt")
    e2e_start doc.txt
    e2e_wait_for "$shown" 60
    e2e_key Escape
    e2e_type "a"
    e2e_wait_for "Filename:"
    e2e_type "doc.odt"
    e2e_key Enter
    e2e_wait_for "Saved (ODT): doc.odt" 60
    e2e_key Escape
    e2e_type "q"
    e2e_wait_exit 0 30
    e2e_restart
    rm "$E2E_WORK/doc.txt"
    cp "$E2E_WORK/doc.odt" "$E2E_TMP/old"
    kill_saves doc.odt "$shown" doc.save.odt
}

for c in case_big_text_file case_big_odt_file; do
    ("$c" "$1") || { echo "in $c" >&2; exit 1; }
done
e2e_pass
