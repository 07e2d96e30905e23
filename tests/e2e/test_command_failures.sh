#!/bin/bash
# A command that cannot be carried out changes nothing: under a limited
# address space, a Replace All whose result would be far too large is
# refused, one that does not fit in memory fails; either way the document
# stays whole, saving writes it back byte for byte, and typing and undo go on
# working.
source "$(dirname "$0")/lib.sh"

# Starts the editor on a 5 MB text under an address-space limit of $2 bytes;
# returns 1 where no such limit can be set.
start_limited() {
    e2e_init "$1"
    e2e_limit "--as=$2" || return 1
    yes 'a line of the document with words' | head -c 5000000 >"$E2E_WORK/big.txt"
    cp "$E2E_WORK/big.txt" "$E2E_TMP/before"
    e2e_start big.txt
    e2e_wait_for "a line of the document"
}

# Replace All of "a" by N x's.
replace_a_by_xs() {
    e2e_replace_all "a" "$(head -c "$1" /dev/zero | tr '\0' 'x')"
}

case_huge_replace_all_is_refused() {
    # Room for the editor and its document, not for the 1.7 GB the
    # replacement would take.
    start_limited "$1" 1500000000 || return 0
    replace_a_by_xs 3000
    e2e_wait_for "Replace All not carried out: the document would grow past 64 MiB."
    e2e_assert_row 1 " a line of the document with words"
    still_whole
}

case_replace_all_out_of_memory_changes_nothing() {
    # The editor holds about 55 MB here; the 59 MB result takes four bytes
    # a character in memory, far more than the limit leaves.
    start_limited "$1" 160000000 || return 0
    replace_a_by_xs 400
    e2e_wait_for "Out of memory: the command was not carried out."
    e2e_assert_row 1 " a line of the document with words"
    still_whole
}

# After the failed command: the save writes the old bytes, typing and undo work.
still_whole() {
    # Saving writes the document as it is: the file stays byte for byte.
    e2e_key C-s
    e2e_wait_for "Saved (TXT): big.txt"
    cmp "$E2E_WORK/big.txt" "$E2E_TMP/before" >&2 || e2e_fail "big.txt changed"

    # Typing and undo still work.
    e2e_type "Z"
    e2e_wait_for "Za line of the document"
    e2e_key Escape
    e2e_type "u"
    e2e_wait_for "Undo. (0 left)"
    e2e_assert_row 1 " a line of the document with words"
    e2e_key Escape
    e2e_type "q"
    e2e_wait_for "Unsaved changes. Save before exit? [y/n/c]"
    e2e_type "n"
    e2e_wait_exit 0
    cmp "$E2E_WORK/big.txt" "$E2E_TMP/before" >&2 || e2e_fail "big.txt changed"
}

for c in case_huge_replace_all_is_refused case_replace_all_out_of_memory_changes_nothing; do
    ("$c" "$1") || { echo "in $c" >&2; exit 1; }
done
e2e_pass
