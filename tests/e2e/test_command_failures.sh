#!/bin/bash
# A command that cannot be carried out changes nothing: under a limited
# address space, a Replace All whose result would be far too large is
# refused, the document stays whole, saving writes it back byte for byte, and
# typing and undo go on working.
source "$(dirname "$0")/lib.sh"

case_huge_replace_all_is_refused() {
    local real
    real=$(realpath "$1")
    command -v prlimit >/dev/null || { echo "note: no prlimit; the address-space case is skipped" >&2; return 0; }
    # The sanitizer reserves terabytes of shadow memory: no address-space limit can hold there.
    if grep -qa "__asan_init" "$real"; then
        echo "note: sanitizer build; the address-space case is skipped" >&2
        return 0
    fi
    e2e_init "$real"
    E2E_BIN=$E2E_TMP/limited
    # Room for the editor and its 5 MB document, not for the 1.7 GB the
    # replacement would take.
    printf '#!/bin/sh\nexec prlimit --as=1500000000 -- "%s" "$@"\n' "$real" >"$E2E_BIN"
    chmod 755 "$E2E_BIN"
    yes 'a line of the document with words' | head -c 5000000 >"$E2E_WORK/big.txt"
    cp "$E2E_WORK/big.txt" "$E2E_TMP/before"
    e2e_start big.txt
    e2e_wait_for "a line of the document"

    e2e_key Escape
    e2e_type "r"
    e2e_wait_for "Find:"
    e2e_type "a"
    e2e_key Enter
    e2e_wait_for "Replace with:"
    e2e_type "$(head -c 3000 /dev/zero | tr '\0' 'x')"
    e2e_key Enter
    e2e_wait_for "Replace All not carried out: the document would grow past 64 MiB."
    e2e_assert_row 1 " a line of the document with words"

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

for c in case_huge_replace_all_is_refused; do
    ("$c" "$1") || { echo "in $c" >&2; exit 1; }
done
e2e_pass
