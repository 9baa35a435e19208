# A pattern built in the editor (author "knuth" AND year 1980-1990) limits
# browsing to the entries that satisfy it, renumbered; dumping all of them
# then writes exactly those entries to the dump file.
source "$(dirname "$0")/lib.sh"
cat > "$E2E_DIR/knuth.bib" <<'BIB'
@article{doe84, author = {Jane Doe}, title = {First}, year = 1984}
@book{knuth84, author = {Donald E. Knuth}, title = {The TeXbook}, year = 1984}
@book{knuth68, author = {Donald E. Knuth}, title = {Fundamental Algorithms}, year = 1968}
@book{lamport86, author = {Leslie Lamport}, title = {LaTeX}, year = 1986}
@misc{knuth89, author = {D. E. Knuth}, title = {Concrete Mathematics}, year = 1989}
@misc{knuth99, author = {Donald Knuth}, title = {Later}, year = 1999}

BIB

e2e_start "$1" knuth.bib /d out.bib
e2e_wait_row 1 "Quit"

e2e_keys P
e2e_wait_for "Same as last field"  # an empty pattern opens the field chooser at once
e2e_keys A
e2e_wait_for "Enter Pattern:"
e2e_keys -l knuth
e2e_keys Enter
e2e_wait_row 11 '"author+editor: knuth"'
e2e_keys E
e2e_wait_for "Same as last field"
e2e_keys Y
e2e_wait_for "Enter Pattern:"
e2e_keys -l 1980-1990
e2e_keys Enter
e2e_wait_row 11 '"year: 1980-1990"'
e2e_keys -l '*'
e2e_wait_row 11 '"author+editor: knuth" "year: 1980-1990" *'
e2e_row_has 7 "On " || e2e_fail "the pattern is not shown on"
e2e_keys Enter
e2e_wait_gone "Edit Pattern"

e2e_keys N
e2e_wait_entry knuth84 "1═2"
e2e_keys N
e2e_wait_entry knuth89 "2═5"
e2e_keys N
e2e_wait_entry knuth84 "1═2"  # only the two: back to the first

e2e_keys D
e2e_wait_for "Normal/Sort Mode"
e2e_keys A
e2e_wait_for " Dump all entries to DumpFile ? "
e2e_keys Y
e2e_wait_for " Dumped 2 entries to "
e2e_keys Enter
e2e_wait_gone " Dumped 2 entries to "
# The shipped configuration dumps each entry as it stands in the file.
headers="$(grep '^@' "$E2E_DIR/out.bib" | cut -d' ' -f1 | tr '\n' ' ')"
[ "$headers" = "@book{knuth84, @misc{knuth89, " ] || e2e_fail "the dump holds: $headers"
grep -q 'title = {Concrete Mathematics}, year = 1989}$' "$E2E_DIR/out.bib" || e2e_fail "the entries are not whole"
e2e_wait_entry knuth84 "1═2"  # the entry of before the dump

e2e_quit Q Y
e2e_check_restored
e2e_pass "$1"
