# A terminal type without a second screen (vt100): the program draws on the
# shell's own screen, so on leaving it clears the screen and puts the cursor
# on the bottom line, where the shell's prompt then stands alone.
source "$(dirname "$0")/lib.sh"
E2E_TERM=vt100 e2e_start "$1" sample.bib
e2e_wait_row 1 "Quit"
e2e_quit
e2e_until "the prompt on the bottom line" e2e_row_has 25 '$'
for row in $(seq 1 24); do
  [ -z "$(e2e_row "$row" | tr -d ' ')" ] || e2e_fail "row $row was not cleared"
done
e2e_pass "$1"
