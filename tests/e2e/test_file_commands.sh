#!/bin/bash
# Saving, reopening, inserting and opening documents as a user does it.
source "$(dirname "$0")/lib.sh"

QUIT_QUESTION="Unsaved changes. Save before exit? [y/n/c]"

quit_without_saving() {
    e2e_key Escape
    e2e_type "q"
    e2e_wait_for "$QUIT_QUESTION"
    e2e_type "n"
    e2e_wait_exit 0
}

# Waits for the file browser on the work folder: its title bar holds 80
# columns, where the name of a deep folder is cut.
wait_for_browser() {
    local title=" $1: $E2E_WORK"
    e2e_wait_for "${title:0:80}"
}

case_save_as_then_reopen() {
    e2e_init "$1"
    e2e_start
    e2e_wait_for "Ln 1/1"
    e2e_type "first line"
    e2e_key Enter
    e2e_type "zweite Zeile é"
    e2e_key Escape
    e2e_type "a"
    wait_for_browser "Save As"
    e2e_wait_for "Filename:"
    e2e_type "notes.txt"
    e2e_key Enter
    e2e_wait_for "Saved (TXT): notes.txt"
    [ "$(e2e_file notes.txt | od -An -c | tr -s ' ')" = "$(printf 'first line\nzweite Zeile é' | od -An -c | tr -s ' ')" ] ||
        e2e_fail "file bytes: $(e2e_file notes.txt | od -c)"
    # Saved: leaving asks nothing.
    e2e_key Escape
    e2e_type "q"
    e2e_wait_exit 0
}

case_reopen() {
    e2e_init "$1"
    printf 'first line\nzweite Zeile é' >"$E2E_WORK/notes.txt"
    e2e_start notes.txt
    e2e_wait_for "zweite Zeile é"
    e2e_assert_screen_has "first line"
    e2e_key Escape
    e2e_type "q"
    e2e_wait_exit 0
}

case_insert_and_undo() {
    e2e_init "$1"
    printf '1234' >"$E2E_WORK/base.txt"
    printf 'ab' >"$E2E_WORK/ab.txt"
    e2e_start base.txt
    e2e_wait_for "1234"
    e2e_key Right Right
    e2e_key Escape
    e2e_type "d"
    wait_for_browser "Insert document"
    e2e_type "ab"
    e2e_key Enter
    e2e_wait_for "12ab34"
    e2e_wait_for "Inserted 1 line from ab.txt"
    e2e_key Escape
    e2e_type "u"
    e2e_wait_for "1234"
    e2e_assert_screen_lacks "12ab34"
    quit_without_saving
    [ "$(e2e_file base.txt)" = "1234" ] || e2e_fail "base.txt changed"
}

case_open_with_unsaved_changes() {
    e2e_init "$1"
    printf 'old text' >"$E2E_WORK/cur.txt"
    printf 'other text' >"$E2E_WORK/other.txt"
    e2e_start cur.txt
    e2e_wait_for "old text"
    e2e_type "X"
    local question="Unsaved changes. Save before opening? [y/n/c]"
    # c cancels.
    e2e_key Escape
    e2e_type "o"
    e2e_wait_for "$question"
    e2e_type "c"
    e2e_wait_for "Open cancelled."
    # n opens without saving.
    e2e_key Escape
    e2e_type "o"
    e2e_wait_for "$question"
    e2e_type "n"
    wait_for_browser "Open"
    e2e_type "ot"
    e2e_key Enter
    e2e_wait_for "Opened: other.txt"
    e2e_assert_screen_has "other text"
    [ "$(e2e_file cur.txt)" = "old text" ] || e2e_fail "cur.txt was written"
    # y saves first, then the browser opens.
    e2e_type "Y"
    e2e_key Escape
    e2e_type "o"
    e2e_wait_for "$question"
    e2e_type "y"
    wait_for_browser "Open"
    e2e_key Escape
    e2e_wait_for "Open cancelled."
    [ "$(e2e_file other.txt)" = "Yother text" ] || e2e_fail "other.txt: $(e2e_file other.txt)"
    e2e_key Escape
    e2e_type "q"
    e2e_wait_exit 0
}

# A LibreOffice document with a table: the first save over it asks, "n" keeps
# the file as it was, "y" saves and the next save asks nothing.
case_save_over_content_from_elsewhere() {
    e2e_init "$1"
    cp "$(dirname "$0")/../fixtures/odt/lost-table.odt" "$E2E_WORK/table.odt"
    local before question="Tables will be lost. Save anyway? [y/n]"
    before=$(md5sum <"$E2E_WORK/table.odt")
    e2e_start table.odt
    e2e_wait_for "Opened: table.odt"
    e2e_wait_for "Cell B1"
    e2e_type "X"
    e2e_key Escape
    e2e_type "s"
    e2e_wait_for "$question"
    e2e_type "n"
    e2e_wait_for "Save cancelled."
    [ "$(md5sum <"$E2E_WORK/table.odt")" = "$before" ] || e2e_fail "table.odt changed after n"
    e2e_key Escape
    e2e_type "s"
    e2e_wait_for "$question"
    e2e_type "y"
    e2e_wait_for "Saved (ODT): table.odt"
    e2e_type "Y"
    e2e_key Escape
    e2e_type "s"
    local i
    for i in $(seq 50); do
        unzip -p "$E2E_WORK/table.odt" content.xml 2>/dev/null | grep -q "XYA table follows." && break
        sleep 0.1
    done
    unzip -p "$E2E_WORK/table.odt" content.xml | grep -q "XYA table follows." ||
        e2e_fail "second save: $(unzip -p "$E2E_WORK/table.odt" content.xml)"
    e2e_assert_screen_lacks "will be lost"
    e2e_key Escape
    e2e_type "q"
    e2e_wait_exit 0
}

for c in case_save_as_then_reopen case_reopen case_insert_and_undo case_open_with_unsaved_changes \
    case_save_over_content_from_elsewhere; do
    ("$c" "$1") || { echo "in $c" >&2; exit 1; }
done
e2e_pass
