#!/bin/bash
# A plain-text file in another encoding is never rewritten without a word.
source "$(dirname "$0")/lib.sh"

e2e_init "$1"
QUESTION="Bytes that are not UTF-8 will be replaced. Save anyway? [y/n]"
# "café" in ISO-8859-1, with a second line.
printf 'caf\351\nsecond\n' >"$E2E_WORK/latin1.txt"
before=$(md5sum <"$E2E_WORK/latin1.txt")
e2e_start latin1.txt
e2e_wait_for "Opened: latin1.txt"
e2e_wait_for "caf�"
e2e_type "X"
e2e_wait_for "Xcaf�"

# n keeps the file byte for byte.
e2e_key Escape
e2e_type "s"
e2e_wait_for "$QUESTION"
e2e_type "n"
e2e_wait_for "Save cancelled."
[ "$(md5sum <"$E2E_WORK/latin1.txt")" = "$before" ] || e2e_fail "latin1.txt changed after n: $(od -c "$E2E_WORK/latin1.txt")"

# y saves it as UTF-8, with U+FFFD where the byte was.
e2e_key Escape
e2e_type "s"
e2e_wait_for "$QUESTION"
e2e_type "y"
e2e_wait_for "Saved (TXT): latin1.txt"
[ "$(od -An -tx1 "$E2E_WORK/latin1.txt" | tr -d ' \n')" = "$(printf 'Xcaf\357\277\275\nsecond' | od -An -tx1 | tr -d ' \n')" ] ||
    e2e_fail "latin1.txt after y: $(od -c "$E2E_WORK/latin1.txt")"

# Asked once: the next save goes through at once.
e2e_type "Y"
e2e_wait_for "XYcaf�"
e2e_key Escape
e2e_type "s"
e2e_wait_for "Saved (TXT): latin1.txt"
e2e_assert_screen_lacks "not UTF-8"
[ "$(head -c 2 "$E2E_WORK/latin1.txt")" = "XY" ] || e2e_fail "second save: $(od -c "$E2E_WORK/latin1.txt")"
e2e_key Escape
e2e_type "q"
e2e_wait_exit 0
e2e_pass
