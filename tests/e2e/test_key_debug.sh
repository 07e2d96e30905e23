#!/bin/bash
# The raw key display: one line per key, Ctrl+C ends it with status 0.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"

e2e_start doc.odt --key-debug
e2e_wait_for "Press Ctrl+C or Ctrl+D to quit."
e2e_assert_row 0 "Key debug mode — press keys to see their byte sequences."
e2e_assert_row 2 "------------------------------------------------------------"

e2e_type a
e2e_wait_for "hex=[61]  dec=[97]  str=[a]"
e2e_assert_row 3 "hex=[61]  dec=[97]  str=[a]"

e2e_hex 1b 5b 41
e2e_wait_for "hex=[1b 5b 41]  dec=[27 91 65]  str=[.[A]"
e2e_key Down
e2e_wait_for_re 'hex=\[1b (5b|4f) 42\]  dec=\[27 (91|79) 66\]  str=\[\.(\[|O)B\]'

e2e_key Escape
e2e_wait_for "hex=[1b]  dec=[27]  str=[.]"

e2e_type "é"
e2e_wait_for "hex=[a9]  dec=[169]  str=[.]"
e2e_assert_screen_has "hex=[c3]  dec=[195]  str=[.]"

e2e_key C-c
e2e_wait_exit 0
e2e_assert_tty_restored
[ -z "$(e2e_stderr)" ] || e2e_fail "unexpected output on stderr: $(e2e_stderr)"
# No document was opened or created, and no configuration was written.
[ -z "$(ls -A "$E2E_WORK")" ] || e2e_fail "files appeared in the work folder"
[ -z "$(ls -A "$E2E_HOME")" ] || e2e_fail "files appeared in HOME"
e2e_pass
