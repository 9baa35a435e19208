# Two linked files in the real terminal: the numbers run on from the sample
# into the second file, the bottom line names the file of the entry shown,
# Back returns into the sample, and the lists choose in either file.
source "$(dirname "$0")/lib.sh"
printf '%s\n' '@book{second1,' '  author = {Ann Other},' '  title = {The Second File},' '}' '' \
  '@misc{second2,' '  title = {Its Last Entry},' '}' >"$E2E_DIR/more.bib"
e2e_start "$1" sample.bib more.bib /link
e2e_wait_row 1 "Quit"
e2e_row_has 25 "▼═+" || e2e_fail "the LINK mark on the file label"

e2e_keys G
e2e_wait_row 3 "│ Label "
e2e_keys N
e2e_wait_for "Goto entry number"
e2e_keys -l 35
e2e_keys Enter
e2e_wait_entry lindqvist2023bpsim 35
e2e_row_has 25 "/sample.bib═" || e2e_fail "the sample named on the bottom line"
e2e_keys N
e2e_wait_entry second1 36
e2e_row_has 3 "║Ann Other" || e2e_fail "the second file's first entry"
e2e_row_has 25 "/more.bib═" || e2e_fail "the second file named on the bottom line"
e2e_keys B
e2e_wait_entry lindqvist2023bpsim 35
e2e_row_has 25 "/sample.bib═" || e2e_fail "Back into the sample"

e2e_keys G
e2e_wait_row 3 "│ Label "
e2e_keys E
e2e_wait_row 3 "(1 to 37)"
e2e_keys End Enter
e2e_wait_entry second2 37
e2e_row_has 3 "║Its Last Entry" || e2e_fail "the entry chosen in the second file"
e2e_row_has 25 "/more.bib═" || e2e_fail "the list's choice in the second file"
e2e_keys N
e2e_wait_entry muller2019tokens 1
e2e_row_has 25 "/sample.bib═" || e2e_fail "Next wraps round to the first file"

e2e_keys G
e2e_wait_row 3 "│ Label "
e2e_keys O
e2e_wait_row 3 "(1 to 20)"
e2e_keys PgDn
e2e_wait_row 3 "(21 to 37)"
e2e_keys Up Enter
e2e_wait_entry second2 37
e2e_row_has 25 "/more.bib═" || e2e_fail "the overview's choice in the second file"

e2e_quit
e2e_pass "$1"
