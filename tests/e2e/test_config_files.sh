#!/bin/bash
# The settings file and the key-bindings file as a user meets them: written on
# the first start, left alone afterwards, hand edits taking effect, never
# written through another user's link, and complaints readable once the
# terminal is given back.
source "$(dirname "$0")/lib.sh"

QUIT_QUESTION="Unsaved changes. Save before exit? [y/n/c]"

# Starts the editor without a file, leaves it at once, checks a clean end.
start_and_quit() {
    e2e_start
    e2e_wait_for "Ln 1/1"
    e2e_key C-q
    e2e_wait_exit 0
    e2e_assert_tty_restored
}

# Line N of a file must read exactly TEXT.
assert_line() {
    local got
    got=$(sed -n "$2p" "$1")
    [ "$got" = "$3" ] || e2e_fail "$(basename "$1") line $2 is [$got], expected [$3]"
}

case_first_start_writes_both_files() {
    e2e_init "$1"
    local dir=$E2E_HOME/.config/inkwren
    [ ! -e "$E2E_HOME/.config" ] || e2e_fail "config folder before the first start"
    start_and_quit
    [ -z "$(e2e_stderr)" ] || e2e_fail "stderr: $(e2e_stderr)"
    [ "$(ls "$dir" | tr '\n' ' ')" = "inkwren.conf keys.conf " ] || e2e_fail "files: $(ls -A "$dir")"

    local conf=$dir/inkwren.conf keys=$dir/keys.conf
    [ "$(wc -l <"$conf")" = 25 ] || e2e_fail "inkwren.conf has $(wc -l <"$conf") lines"
    [ "$(wc -l <"$keys")" = 106 ] || e2e_fail "keys.conf has $(wc -l <"$keys") lines"
    [ "$(wc -c <"$keys")" = 1825 ] || e2e_fail "keys.conf has $(wc -c <"$keys") bytes"
    # Both end with an empty line closed by a line feed.
    [ "$(tail -c 2 "$conf" | od -An -c | tr -d ' ')" = '\n\n' ] || e2e_fail "inkwren.conf ending"
    [ "$(tail -c 2 "$keys" | od -An -c | tr -d ' ')" = '\n\n' ] || e2e_fail "keys.conf ending"

    assert_line "$conf" 1 "# Inkwren configuration — ~/.config/inkwren/inkwren.conf"
    assert_line "$conf" 3 "# Format:  key: value   ('#' and ';' start comment lines)"
    assert_line "$conf" 5 "[display]"
    assert_line "$conf" 8 "cursor_type: block"
    assert_line "$conf" 12 "cursor_blink: yes"
    assert_line "$conf" 15 "[editing]"
    assert_line "$conf" 18 "typewriter: no"
    assert_line "$conf" 21 "[files]"
    assert_line "$conf" 24 "hide_dotfiles: yes"
    grep -q runtime "$conf" && e2e_fail "a runtime section without runtime values"

    assert_line "$keys" 1 "# Inkwren keyboard shortcuts — ~/.config/inkwren/keys.conf"
    assert_line "$keys" 7 "#   Ctrl+A  through  Ctrl+Z          (26 combinations)"
    assert_line "$keys" 8 "#   Ctrl+Alt+A  through  Ctrl+Alt+Z  (26 combinations)"
    assert_line "$keys" 10 '#   Ctrl+\'
    assert_line "$keys" 18 "[special keys]"
    assert_line "$keys" 21 "help_key: CTRL_SPACE"
    assert_line "$keys" 25 "action_key: ESC"
    assert_line "$keys" 28 "[shortcuts]"
    assert_line "$keys" 29 "# Open document"
    assert_line "$keys" 30 "open: Ctrl O"
    assert_line "$keys" 33 "insert_document: Ctrl Alt O"
    assert_line "$keys" 81 'zoom_in: Ctrl \'
    assert_line "$keys" 104 "# Mark/unmark selection anchor"
    assert_line "$keys" 105 "mark: Ctrl L"

    # A second start reads both files and rewrites neither.
    cp "$conf" "$E2E_TMP/conf.first"
    cp "$keys" "$E2E_TMP/keys.first"
    e2e_restart
    start_and_quit
    [ -z "$(e2e_stderr)" ] || e2e_fail "stderr on the second start: $(e2e_stderr)"
    cmp "$conf" "$E2E_TMP/conf.first" >&2 || e2e_fail "inkwren.conf changed on the second start"
    cmp "$keys" "$E2E_TMP/keys.first" >&2 || e2e_fail "keys.conf changed on the second start"
}

# Find moved from Ctrl+F to Ctrl+G by hand: Ctrl+G finds, Ctrl+F no longer does.
case_hand_edited_binding() {
    e2e_init "$1"
    start_and_quit
    local keys=$E2E_HOME/.config/inkwren/keys.conf
    sed -i 's/^find: Ctrl F$/find: Ctrl+G/' "$keys"
    grep -qx "find: Ctrl+G" "$keys" || e2e_fail "could not edit keys.conf"
    cp "$keys" "$E2E_TMP/keys.edited"
    e2e_restart
    e2e_start
    e2e_wait_for "Ln 1/1"
    e2e_type "ab"
    e2e_key C-f
    e2e_type "c"
    e2e_wait_for "abc"
    e2e_assert_screen_lacks "Find:"
    e2e_key C-g
    e2e_wait_for "Find:"
    e2e_type "b"
    e2e_key Enter
    e2e_wait_for "Found 'b' at line 1"
    e2e_key Escape
    e2e_type "q"
    e2e_wait_for "$QUIT_QUESTION"
    e2e_type "n"
    e2e_wait_exit 0
    [ -z "$(e2e_stderr)" ] || e2e_fail "stderr: $(e2e_stderr)"
    cmp "$keys" "$E2E_TMP/keys.edited" >&2 || e2e_fail "the edited keys.conf was rewritten"
}

# Warnings about bad lines come after the terminal is back, after the screen
# was cleared on the way out (a fake `clear` marks that moment on stderr).
case_bad_lines_warn_after_the_screen() {
    e2e_init "$1"
    e2e_fake_tool clear 'echo "[clear]" >&2'
    start_and_quit
    local keys=$E2E_HOME/.config/inkwren/keys.conf
    printf 'Save: Ctrl S\nsave: ctrl+s\n' >>"$keys"
    e2e_restart
    e2e_start
    e2e_wait_for "Ln 1/1"
    # The editor works with its default keys all the same.
    e2e_type "x"
    e2e_key C-s
    e2e_wait_for "Save as (.odt/.txt/.md/.fountain):"
    e2e_key Escape
    e2e_wait_for "Save cancelled."
    e2e_key C-q
    e2e_wait_for "$QUIT_QUESTION"
    e2e_type "n"
    e2e_wait_exit 0
    e2e_assert_tty_restored
    local expected
    expected=$(printf '%s\n' "[clear]" \
        "inkwren: keys.conf line 107: unknown action 'Save', ignored" \
        "inkwren: keys.conf line 108: unknown key 'ctrl+s' for action 'save', keeping default")
    [ "$(e2e_stderr)" = "$expected" ] || e2e_fail "stderr is not as expected"
}

# Root runs the editor with another user's HOME (sudo keeping it); that user
# made the settings file a link to a root-only file whose settings lack keys,
# so the editor would complete and rewrite them. The file stays as it is, no
# key file is made in their folder, and both are told once the terminal is back.
case_another_users_link_is_left_alone() {
    e2e_init "$1"
    [ "$(id -u)" = 0 ] || { echo "note: not root; the case of another user's link is skipped" >&2; return 0; }
    e2e_fake_tool clear 'echo "[clear]" >&2'
    mkdir -m 700 "$E2E_TMP/private"
    printf 'root only\ncursor_type: bar\n' >"$E2E_TMP/private/secret"
    chmod 600 "$E2E_TMP/private/secret"
    cp "$E2E_TMP/private/secret" "$E2E_TMP/secret.before"
    local dir=$E2E_HOME/.config/inkwren
    mkdir -p "$dir"
    ln -s "$E2E_TMP/private/secret" "$dir/inkwren.conf"
    chown -h -R nobody: "$E2E_HOME"
    start_and_quit
    cmp "$E2E_TMP/private/secret" "$E2E_TMP/secret.before" >&2 || e2e_fail "the root-only file was written"
    [ -L "$dir/inkwren.conf" ] || e2e_fail "the link was replaced"
    [ ! -e "$dir/keys.conf" ] || e2e_fail "a key file was made in the other user's folder"
    local expected
    expected=$(printf '%s\n' "[clear]" \
        "inkwren: could not write keys.conf: $dir/keys.conf would be made in $(realpath "$dir"), a folder owned by another user" \
        "inkwren: settings not saved: $dir/inkwren.conf is a link owned by another user, so the settings changed in this run were not stored")
    [ "$(e2e_stderr)" = "$expected" ] || e2e_fail "stderr is not as expected"
}

# A dotfiles link of one's own is written through and stays a link.
case_own_dotfiles_link_is_written_through() {
    e2e_init "$1"
    local dir=$E2E_HOME/.config/inkwren
    mkdir -p "$dir" "$E2E_HOME/dotfiles"
    printf 'typewriter: yes\n' >"$E2E_HOME/dotfiles/inkwren.conf"
    ln -s ../../dotfiles/inkwren.conf "$dir/inkwren.conf"
    start_and_quit
    [ -z "$(e2e_stderr)" ] || e2e_fail "stderr: $(e2e_stderr)"
    [ -L "$dir/inkwren.conf" ] || e2e_fail "the link was replaced"
    grep -qx "typewriter: yes" "$E2E_HOME/dotfiles/inkwren.conf" || e2e_fail "the setting was lost"
    grep -qx "hide_dotfiles: yes" "$E2E_HOME/dotfiles/inkwren.conf" || e2e_fail "the settings were not completed"
}

for c in case_first_start_writes_both_files case_hand_edited_binding case_bad_lines_warn_after_the_screen \
    case_another_users_link_is_left_alone case_own_dotfiles_link_is_written_through; do
    ("$c" "$1") || { echo "in $c" >&2; exit 1; }
done
e2e_pass
