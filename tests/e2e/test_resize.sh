# A window smaller than 80 x 25 shows a one-line notice; once it is large
# enough again the whole screen comes back, and the program goes on.
source "$(dirname "$0")/lib.sh"
e2e_start "$1" sample.bib
e2e_keys M
e2e_wait_for "Count entries"

e2e_tmux resize-window -t "$E2E_TARGET" -x 60 -y 20
e2e_wait_for "Kiplex needs 80 x 25; the window is 60 x 20."
e2e_screen_lacks "Count entries" || e2e_fail "the screen is drawn in a window too small for it"

e2e_tmux resize-window -t "$E2E_TARGET" -x 90 -y 30
e2e_wait_for "Count entries"
e2e_screen_lacks "Kiplex needs" || e2e_fail "the notice stays"
e2e_row_has 1 "Quit" || e2e_fail "the bar is not back"
[ "$(e2e_row 26)" = "" ] || e2e_fail "the program draws beyond row 25"

e2e_keys Escape
e2e_wait_gone "Count entries"
e2e_pass "$1"
