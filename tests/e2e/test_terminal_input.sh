# Input in the real terminal: clicks outside the program's 80 x 25 cells do
# nothing, Alt with a digit is one extended key, the Linux console's F keys
# are decoded whole, keys typed while the window is too small are dropped,
# and the second click of a double click that closes the entry list is used up.
source "$(dirname "$0")/lib.sh"
exe="$1"

# The program answers the next key: Quit asks, N goes back.
answers() {
  e2e_keys Q
  e2e_wait_for "Really leave?"
  e2e_keys n
  e2e_wait_gone "Really leave?"
}

# In a 100 x 30 window, clicks right of and below the program's cells do
# nothing (moved onto the edge they would scroll, go to the end, or open the
# entry editor's box).
e2e_start "$exe" sample.bib
e2e_wait_row 1 "Quit"
e2e_keys N
e2e_wait_entry muller2019tokens 1
e2e_tmux resize-window -t "$E2E_TARGET" -x 100 -y 30
e2e_wait_row 1 "Quit"
before="$(e2e_screen | head -n 25)"
e2e_click 29 95
e2e_click 29 50
e2e_click 5 95
e2e_click 2 90
answers
[ "$(e2e_screen | head -n 25)" = "$before" ] || e2e_fail "a click outside the screen acted"
e2e_quit

# Alt-5 in Goto Number is an extended key the line ignores.
e2e_start "$exe" sample.bib
e2e_wait_row 1 "Quit"
e2e_keys G
e2e_wait_row 3 "│ Label "
e2e_keys N
e2e_wait_for "Goto entry number"
e2e_keys -l 12
e2e_keys M-5 M-= M-Enter
e2e_keys -l 3
e2e_wait_for "Goto entry number 123"
e2e_keys Escape  # alone: Esc and Enter in one write would be Alt-Enter
e2e_wait_gone "Goto entry number 123"
e2e_keys Enter
e2e_wait_gone "Goto entry number"
answers
e2e_quit

# With TERM=linux, F2 and F4 (Esc [ [ B, Esc [ [ D) do nothing on the bar:
# their last letters would be Back and Dump.
E2E_TERM=linux e2e_start "$exe" sample.bib
e2e_wait_row 1 "Quit"
e2e_keys N
e2e_wait_entry muller2019tokens 1
e2e_keys N  # the bar drops keys typed ahead: one at a time
e2e_until "entry 2" e2e_row_lacks 2 muller2019tokens
second="$(e2e_row 2)"
e2e_keys -l $'\e[[B'
e2e_keys -l $'\e[[D'
e2e_screen_lacks "Dump current" || e2e_fail "an F key opened the Dump pull-down"
answers
[ "$(e2e_row 2)" = "$second" ] || e2e_fail "an F key acted on the bar"
e2e_quit

# Keys typed while the window is too small are dropped: Q and y do not end
# the program.
e2e_start "$exe" sample.bib
e2e_wait_row 1 "Quit"
e2e_tmux resize-window -t "$E2E_TARGET" -x 60 -y 20
e2e_wait_for "Kiplex needs 80 x 25"
e2e_keys q
e2e_keys y
e2e_tmux resize-window -t "$E2E_TARGET" -x 80 -y 25
e2e_wait_row 1 "Quit"
[ -s "$E2E_DIR/status" ] && e2e_fail "the program ended on keys typed while the window was too small"
e2e_screen_lacks "Really leave?" || e2e_fail "a key typed while the window was too small acted"
answers

# A double click on a key in the entry list chooses it; the second click does
# not land on the entry window (where it would open the entry editor's box).
e2e_keys G
e2e_wait_row 3 "│ Label "
e2e_keys E
e2e_wait_for "[■]"
e2e_click 4 5
e2e_click 4 5
e2e_wait_entry muller2019tokens 1
e2e_row_lacks 1 "Which?" || e2e_fail "the second click opened the entry editor"
answers
e2e_quit

# A terminal type that cannot place the cursor is refused before the screen
# is touched: one line on standard error, status 1.
exepath="$(cd "$(dirname "$exe")" && pwd)/$(basename "$exe")"
e2e_keys -l "clear; TERM=dumb '$exepath' sample.bib 2>dumb.err; echo \$? >dumb.status"
e2e_keys Enter
e2e_until "the refusal" test -s "$E2E_DIR/dumb.status"
[ "$(cat "$E2E_DIR/dumb.status")" = 1 ] || e2e_fail "TERM=dumb: status $(cat "$E2E_DIR/dumb.status")"
[ "$(wc -l < "$E2E_DIR/dumb.err")" = 1 ] && grep -q 'the terminal type "dumb" cannot place the cursor' "$E2E_DIR/dumb.err" ||
  e2e_fail "TERM=dumb: $(cat "$E2E_DIR/dumb.err")"
[ "$(e2e_pane '#{alternate_on}')" = 0 ] || e2e_fail "TERM=dumb took the screen"
e2e_pass "$exe"
