#!/bin/bash
# Every script drawn as itself: a file in Chinese, Korean, Japanese and Hindi,
# with a decomposed accent, shows the same characters in the pane, and the
# cursor stands right after typed ideographs.
source "$(dirname "$0")/lib.sh"

QUESTION="Unsaved changes. Save before exit? [y/n/c]"

# The cursor as the terminal has it: "x y".
cursor() {
    e2e_tmux display-message -p -t main '#{cursor_x} #{cursor_y}'
}

assert_cursor() {
    local deadline=$((SECONDS + 5))
    while [ "$(cursor)" != "$1" ]; do
        [ $SECONDS -lt $deadline ] || e2e_fail "cursor at $(cursor), wanted $1"
        sleep 0.05
    done
}

case_every_script_shown() {
    e2e_init "$1"
    # "Cafe" then U+0301 COMBINING ACUTE ACCENT: decomposed, as macOS writes it.
    printf 'Chinese: 中文\nKorean: 한국어\nJapanese: ひらがな\nHindi: हिन्दी\nCafe\xcc\x81 au lait\n' \
        >"$E2E_WORK/日本.txt"
    e2e_start "日本.txt"
    e2e_wait_for "Chinese: 中文"
    e2e_assert_row 1 " Chinese: 中文"
    e2e_assert_row 2 " Korean: 한국어"
    e2e_assert_row 3 " Japanese: ひらがな"
    e2e_assert_row 4 " Hindi: हिन्दी"
    e2e_assert_row 5 " $(printf 'Cafe\xcc\x81') au lait"
    e2e_row 0 | grep -qF "│ 日本.txt  │" || e2e_fail "title bar: $(e2e_row 0)"
    ! e2e_screen | grep -qF "�" || e2e_fail "a replacement character on the screen"
    # The end rule and the bars keep their width: every row fits in 80 cells.
    e2e_row 6 | grep -qE '^ (─){71} End ──$' || e2e_fail "end rule: $(e2e_row 6)"

    # The cursor on the ideograph 文 (column 11) stands on its first cell,
    # and after it two cells further on.
    for _ in 1 2 3 4 5 6 7 8 9 10; do e2e_key Right; done
    e2e_wait_for "Col 11"
    assert_cursor "12 1"
    e2e_key Right
    e2e_wait_for "Col 12"
    assert_cursor "14 1"
    e2e_key C-q
    e2e_wait_exit 0
}

case_cursor_after_typed_ideographs() {
    e2e_init "$1"
    e2e_start
    e2e_wait_for "Ln 1/1"
    e2e_type "中文"
    e2e_wait_for "Col 3"
    e2e_assert_row 1 " 中文"
    assert_cursor "5 1"
    e2e_type "x"
    e2e_wait_for "Col 4"
    e2e_assert_row 1 " 中文x"
    assert_cursor "6 1"
    e2e_key C-q
    e2e_wait_for "$QUESTION"
    e2e_type "n"
    e2e_wait_exit 0
}

for c in case_every_script_shown case_cursor_after_typed_ideographs; do
    ("$c" "$1") || { echo "in $c" >&2; exit 1; }
done
e2e_pass
