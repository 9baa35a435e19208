# The Goto pull-down in the real terminal: Number, Label (plain and
# "<key>"), the entry list chosen with Enter and with a click, and the
# overview paged and chosen from, by key and by mouse.
source "$(dirname "$0")/lib.sh"
e2e_start "$1" sample.bib
e2e_wait_row 1 "Quit"

goto() {  # goto ITEM-KEY: opens the pull-down and chooses the item
  e2e_keys G
  e2e_wait_row 3 "│ Label "
  e2e_keys "$1"
}

goto N
e2e_wait_for "Goto entry number"
e2e_keys -l 12
e2e_keys Enter
e2e_wait_entry elsayed2019routing 12
e2e_row_has 3 "║Ahmed El-Sayed and Kim Min-jun" || e2e_fail "entry 12's authors"

goto L
e2e_wait_for "Goto where?"
e2e_keys -l kim2022
e2e_keys Enter
e2e_wait_entry kim2022energy 5
# "<key>" is the entry with exactly that key, not one that contains it.
goto L
e2e_wait_for "Goto where?"
e2e_keys -l "<brooks2015testing>"
e2e_keys Enter
e2e_wait_entry brooks2015testing 6
goto L
e2e_wait_for "Goto where?"
e2e_keys -l "brooks2015testing"
e2e_keys Enter
e2e_wait_entry brooks2015testing-ch3 13
e2e_row_has 3 "║Hannah Brooks" || e2e_fail "entry 13's author"
goto L
e2e_wait_for "Goto where?"
e2e_keys -l nobody
e2e_keys Enter
e2e_wait_for ' Entry named "nobody" not found! '
e2e_keys Enter
e2e_wait_gone "not found"
e2e_wait_entry brooks2015testing-ch3 13

# The entry list: 35 labels in five columns; a letter jumps, Enter chooses.
goto E
e2e_wait_row 3 "(1 to 35)"
e2e_row_has 4 "║║ muller2019tokengarcia2021spars" || e2e_fail "the first row of labels"
e2e_keys w
e2e_keys Enter
e2e_wait_entry whitfield2016corpus 11
e2e_row_has 3 "║Zoë Whitfield" || e2e_fail "entry 11's author"
# A click on a label chooses it: row 5, second column is entry 7.
goto E
e2e_wait_row 3 "(1 to 35)"
e2e_click 5 22
e2e_wait_entry vandijk2012grammars 7
e2e_row_has 3 "║Pieter van Dijk" || e2e_fail "entry 7's author"
# Esc leaves the list with the entry as it was.
goto E
e2e_wait_row 3 "(1 to 35)"
e2e_keys Right Right Escape
e2e_wait_gone "(1 to 35)"
e2e_wait_entry vandijk2012grammars 7
e2e_keys N
e2e_wait_entry lindqvist2023queues 8

# The overview from the current entry, paged and chosen from.
goto O
e2e_wait_row 3 "(8 to 27)"
e2e_row_has 4 "║║lindqvist2023queues" || e2e_fail "the overview starts at the current entry"
e2e_keys PgDn
e2e_wait_row 3 "(28 to 35)"
e2e_row_has 4 "║║wdsa2022" || e2e_fail "the second page"
e2e_keys PgUp
e2e_wait_row 3 "(8 to 27)"
e2e_keys PgUp
e2e_wait_row 3 "(1 to 20)"
e2e_keys Down Down Enter
e2e_wait_entry odegaard2018cache 3
e2e_row_has 3 "║Ingrid Ødegaard" || e2e_fail "entry 3's author"
goto O
e2e_wait_row 3 "(3 to 22)"
e2e_click 8 30  # the fifth row
e2e_wait_entry vandijk2012grammars 7
e2e_row_has 3 "║Pieter van Dijk" || e2e_fail "entry 7's author"

goto F
e2e_wait_entry muller2019tokens 1
e2e_quit Escape
e2e_pass "$1"
