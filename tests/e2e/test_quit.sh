# Leaving: Esc on the bar asks " Really leave? ", "N" keeps the program
# running, "Y" ends it with exit code 0 and the terminal as it was before.
source "$(dirname "$0")/lib.sh"
e2e_start "$1" sample.bib
e2e_wait_row 1 "Quit"

e2e_keys Escape
e2e_wait_for " Really leave? "
e2e_has_text "│ Yes │" && e2e_has_text "│ No │" || e2e_fail "the Yes and No buttons"
e2e_keys N
e2e_wait_gone " Really leave? "
[ "$(e2e_pane '#{alternate_on}')" = 1 ] && [ ! -s "$E2E_DIR/status" ] || e2e_fail "\"N\" ended the program"
e2e_row_has 1 "Quit" || e2e_fail "the bar is gone after \"N\""

e2e_keys Escape
e2e_wait_for " Really leave? "
e2e_keys Y
e2e_expect_exit 0
e2e_check_restored
e2e_pass "$1"
