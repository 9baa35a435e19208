# The pull-downs of the top menu: "M" opens Misc with its nine items, a
# click on " Goto " opens Goto, Esc closes each.
source "$(dirname "$0")/lib.sh"
e2e_start "$1" sample.bib
e2e_wait_row 1 "Quit"

e2e_keys M
e2e_wait_row 3 "About"
r=3
for item in "About" "Count entries" "Validate" "Options" "cHange dir" "DOS shell" "Suspend" "Reset" "Quit"; do
  e2e_row_has "$r" "│ $item " || e2e_fail "Misc item \"$item\" is not on row $r"
  r=$((r + 1))
done
e2e_row_has 12 "└───" || e2e_fail "the Misc pull-down has more than nine items"
e2e_keys Escape
e2e_wait_gone "Count entries"
e2e_row_has 3 "║                                                                              ║" ||
  e2e_fail "closing Misc did not bring back the frame"

e2e_click 1 17
e2e_wait_row 3 "Label"
r=3
for item in "Label" "Number" "Entry?" "Overview" "First" "Quit"; do
  e2e_row_has "$r" "│ $item " || e2e_fail "Goto item \"$item\" is not on row $r"
  r=$((r + 1))
done
e2e_keys Escape
e2e_wait_gone "Overview"
e2e_pass "$1"
