# Browsing the sample in the real terminal: Next shows the first entry and
# the following ones, Back the one before, PgDn/PgUp/End/Home scroll the
# long entry a line at a time, and Quit leaves. The bar drops keys typed
# ahead, so each key waits for the one before to show.
source "$(dirname "$0")/lib.sh"
e2e_start "$1" sample.bib
e2e_wait_row 1 "Quit"

e2e_keys Enter
e2e_wait_entry muller2019tokens 1
e2e_row_has 3 "║Anja Müller and Pieter van Dijk" || e2e_fail "the first entry's authors"
e2e_row_has 4 "║Subword Tokens and the Stability of Parse Trees" || e2e_fail "the first entry's title"
e2e_row_has 25 "article═▼" || e2e_fail "the entry type on the bottom line"
e2e_keys N
e2e_wait_entry garcia2021sparse 2
e2e_row_has 4 "║Sparse Attention Patterns for Long Legal Documents" || e2e_fail "the second entry's title"
e2e_keys N
e2e_wait_entry odegaard2018cache 3
e2e_keys N
e2e_wait_entry stastny2020lint 4
e2e_keys B
e2e_wait_entry odegaard2018cache 3
e2e_row_has 3 "║Ingrid Ødegaard" || e2e_fail "the third entry's author"
e2e_keys B
e2e_wait_entry garcia2021sparse 2

# The long entry: 29 lines, 22 shown.
e2e_keys PgDn
e2e_wait_row 3 "║Sparse Attention Patterns"
e2e_keys PgDn
e2e_wait_row 3 "║Journal of Computational Linguistics Methods 43(1), 1–27"
e2e_keys PgUp
e2e_wait_row 3 "║Sparse Attention Patterns"
e2e_keys End
e2e_wait_row 23 "║that replace a definition part of the way through a document."
e2e_row_has 4 "║Abstract: Legal documents" || e2e_fail "End shows the last 22 lines"
e2e_keys PgUp
e2e_wait_row 3 "║Keywords: sparse attention"
e2e_keys PgDn
e2e_wait_row 4 "║Abstract: Legal documents"
e2e_keys Home
e2e_wait_row 3 "║José García-Ortega"
# The next entry starts at its first line.
e2e_keys N
e2e_wait_entry odegaard2018cache 3
e2e_row_has 3 "║Ingrid Ødegaard" || e2e_fail "the next entry scrolled"

# The last entry wraps round to the first.
e2e_keys G
e2e_wait_row 3 "│ Label "
e2e_keys N
e2e_wait_for "Goto entry number"
e2e_keys -l 35
e2e_keys Enter
e2e_wait_entry lindqvist2023bpsim 35
e2e_keys N
e2e_wait_entry muller2019tokens 1

e2e_quit
e2e_check_restored
e2e_pass "$1"
