#!/bin/bash
# Saving never harms a file the user did not mean to change: FIFOs stay FIFOs,
# read-only files stay as they were, files in read-only folders can be saved.
source "$(dirname "$0")/lib.sh"

save() {
    e2e_key Escape
    e2e_type "s"
}

case_fifo_stays_a_fifo() {
    e2e_init "$1"
    mkfifo "$E2E_WORK/pipe.txt"
    e2e_start pipe.txt
    e2e_wait_for "Error opening file: Not a regular file: pipe.txt"
    e2e_type "typed"
    save
    e2e_wait_for "'pipe.txt' already exists. Overwrite? [y/n]"
    e2e_type "y"
    e2e_wait_for "Save error: Not a regular file: pipe.txt"
    [ -p "$E2E_WORK/pipe.txt" ] || e2e_fail "pipe.txt is no longer a FIFO"
    e2e_key Escape
    e2e_type "q"
    e2e_wait_for "Unsaved changes. Save before exit? [y/n/c]"
    e2e_type "n"
    e2e_wait_exit 0
}

# Runs the editor as nobody through a wrapper; returns 1 when that cannot be done here.
as_nobody_init() {
    local real
    real=$(realpath "$1")
    [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null || return 1
    local drop=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    "${drop[@]}" test -x "$real" 2>/dev/null || return 1
    e2e_init_for_nobody "$real"
    # The pane runs the wrapper in place of the binary.
    E2E_BIN=$E2E_TMP/as-nobody
    printf '#!/bin/sh\nexec %s "%s" "$@"\n' "${drop[*]}" "$real" >"$E2E_BIN"
    chmod 755 "$E2E_BIN"
    chown nobody:nogroup "$E2E_HOME" "$E2E_WORK"
}

skip_note() {
    echo "note: cannot run the editor as nobody here; $1 skipped" >&2
}

case_read_only_file_stays_as_it_was() {
    as_nobody_init "$1" || { skip_note "read-only file case"; return 0; }
    printf 'keep me' >"$E2E_WORK/ro.txt"
    chown nobody:nogroup "$E2E_WORK/ro.txt"
    chmod 444 "$E2E_WORK/ro.txt"
    e2e_start ro.txt
    e2e_wait_for "keep me"
    e2e_type "X"
    save
    e2e_wait_for "Save error: Permission denied: ro.txt"
    [ "$(e2e_file ro.txt)" = "keep me" ] || e2e_fail "ro.txt changed: $(e2e_file ro.txt)"
    e2e_key Escape
    e2e_type "q"
    e2e_wait_for "Unsaved changes. Save before exit? [y/n/c]"
    e2e_type "n"
    e2e_wait_exit 0
}

case_file_in_read_only_folder_is_saved_in_place() {
    as_nobody_init "$1" || { skip_note "read-only folder case"; return 0; }
    mkdir "$E2E_WORK/locked"
    printf 'old' >"$E2E_WORK/locked/doc.txt"
    chown nobody:nogroup "$E2E_WORK/locked" "$E2E_WORK/locked/doc.txt"
    chmod 555 "$E2E_WORK/locked"
    local inode
    inode=$(stat -c %i "$E2E_WORK/locked/doc.txt")
    e2e_start locked/doc.txt
    e2e_wait_for "old"
    e2e_type "new "
    save
    e2e_wait_for "Saved (TXT): doc.txt"
    [ "$(e2e_file locked/doc.txt)" = "new old" ] || e2e_fail "locked/doc.txt: $(e2e_file locked/doc.txt)"
    [ "$(stat -c %i "$E2E_WORK/locked/doc.txt")" = "$inode" ] || e2e_fail "locked/doc.txt was replaced"
    [ "$(ls -A "$E2E_WORK/locked")" = "doc.txt" ] || e2e_fail "left behind: $(ls -A "$E2E_WORK/locked")"
    e2e_key Escape
    e2e_type "q"
    e2e_wait_exit 0
    chmod 755 "$E2E_WORK/locked"
}

# A settings file that could not be read whole is left as it is, and the user
# hears of it once, after the screen was cleared on the way out.
case_unread_settings_file_is_reported_once() {
    e2e_init "$1"
    e2e_fake_tool clear 'echo "[clear]" >&2'
    local conf=$E2E_HOME/.config/inkwren/inkwren.conf
    mkdir -p "$(dirname "$conf")"
    printf 'cursor_type: block\ncursor_blink: yes\ntypewriter: no\nhide_dotfiles: yes\nnote: \xff\n' >"$conf"
    cp "$conf" "$E2E_TMP/conf.before"
    e2e_start
    e2e_wait_for "Ln 1/1"
    e2e_key Escape
    e2e_type "t"
    e2e_wait_for "Typewriter"
    e2e_key Escape
    e2e_type "t"
    e2e_wait_for "Typewriter"
    e2e_key Escape
    e2e_type "q"
    e2e_wait_exit 0
    cmp "$conf" "$E2E_TMP/conf.before" >&2 || e2e_fail "the settings file was rewritten"
    local expected
    expected=$(printf '%s\n' "[clear]" "inkwren: settings not saved: $conf could not be read completely \
(invalid UTF-8 at byte 77), so the settings changed in this run were not stored")
    [ "$(e2e_stderr)" = "$expected" ] || e2e_fail "stderr is not as expected"
}

# Under a file-size limit a save that would pass it is a save error: the
# editor goes on, the old file stays as it was, no temporary is left.
case_save_past_the_file_size_limit() {
    local real
    real=$(realpath "$1")
    e2e_init "$real"
    e2e_limit --fsize=160000 || return 0
    yes 'a line of the document' | head -c 300000 >"$E2E_WORK/big.txt"
    cp "$E2E_WORK/big.txt" "$E2E_TMP/before"
    e2e_start big.txt
    e2e_wait_for "a line of the document"
    e2e_type "X"
    save
    e2e_wait_for "Save error: File too large"
    e2e_type "Y"
    e2e_wait_for "XYa line of the document"
    cmp "$E2E_WORK/big.txt" "$E2E_TMP/before" >&2 || e2e_fail "big.txt changed"
    [ "$(ls -A "$E2E_WORK")" = "big.txt" ] || e2e_fail "left behind: $(ls -A "$E2E_WORK")"
    e2e_key Escape
    e2e_type "q"
    e2e_wait_for "Unsaved changes. Save before exit? [y/n/c]"
    e2e_type "n"
    e2e_wait_exit 0
}

for c in case_fifo_stays_a_fifo case_read_only_file_stays_as_it_was case_file_in_read_only_folder_is_saved_in_place \
    case_unread_settings_file_is_reported_once case_save_past_the_file_size_limit; do
    ("$c" "$1") || { echo "in $c" >&2; exit 1; }
done
e2e_pass
