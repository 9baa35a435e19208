# Find in the real terminal: "/" asks " Find: ", a text typed in UTF-8 (or
# without its accents) finds the entries that hold it, "/" and Enter the
# next one, "?" the one before.
source "$(dirname "$0")/lib.sh"
e2e_start "$1" sample.bib
e2e_wait_row 1 "Quit"

e2e_keys Enter
e2e_wait_entry muller2019tokens 1
e2e_keys /
e2e_wait_for " Find: "
e2e_keys -l "Ødegaard"
e2e_wait_for " Find: Ødegaard"
e2e_keys Enter
e2e_wait_entry odegaard2018cache 3
e2e_row_has 3 "║Ingrid Ødegaard" || e2e_fail "the found entry's author"
# The text is offered again: "/" and Enter go on to the next entry holding it.
e2e_keys /
e2e_wait_for " Find: Ødegaard"
e2e_keys Enter
e2e_until "an entry after the third" eval '! e2e_entry_shown odegaard2018cache 3'
e2e_has_text "Ødegaard" || e2e_fail "the next entry holds the text"
# Back with "?", the accents left out.
e2e_keys '?'
e2e_wait_for " Find: Ødegaard"
e2e_keys C-u
e2e_keys -l "odegaard"
e2e_wait_for " Find: odegaard "
e2e_keys Enter
e2e_wait_entry odegaard2018cache 3

e2e_quit
e2e_check_restored
e2e_pass "$1"
