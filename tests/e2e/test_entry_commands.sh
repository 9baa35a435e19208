# The whole-entry commands on a copy of the sample: cOpy, Cut (asked with
# " Delete ...? "), Paste and Replace (with the name check), the file on
# disk checked after each, and the .bak made once, before the first change.
source "$(dirname "$0")/lib.sh"
bib="$E2E_DIR/sample.bib"
original="$E2E_DIR/original.bib"
cp "$bib" "$original"

# The keys of entry headers in the file, in order.
keys() { sed -n -E 's/^[[:space:]]*@[A-Za-z]+[[:space:]]*[{(][[:space:]]*([^,[:space:]]*),.*/\1/p' "$bib" | tr '\n' ' '; }
# Opens the Edit pull-down and chooses an item by its key.
edit() {
  e2e_keys E
  e2e_wait_for "Replace"
  e2e_keys "$1"
}

e2e_start "$1" sample.bib
e2e_wait_row 1 "Quit"
e2e_keys N
e2e_wait_for "muller2019tokens"

edit O
e2e_wait_gone "Replace"
cmp -s "$bib" "$original" || e2e_fail "cOpy changed the file"
[ ! -e "$E2E_DIR/sample.bak" ] || e2e_fail "cOpy made a backup"

edit C
e2e_wait_for " Delete muller2019tokens? "
e2e_keys Y
e2e_wait_for "garcia2021sparse"
e2e_until "the cut entry to leave the file" sh -c "! grep -q 'muller2019tokens' '$bib'"
cmp -s "$E2E_DIR/sample.bak" "$original" || e2e_fail "the backup is not the file as it was"
grep -q 'garcia2021sparse' "$bib" || e2e_fail "Cut took more than the one entry"
before_paste="$(keys)"

edit P
e2e_wait_for "muller2019tokens"
e2e_until "the pasted entry in the file" grep -q '^@article{muller2019tokens,$' "$bib"
[ "$(keys)" = "muller2019tokens $before_paste" ] || e2e_fail "Paste did not insert in front: $(keys)"
# The shipped configuration pastes the entry's own bytes.
grep -q '^  title     = {Subword Tokens and the Stability of Parse Trees},$' "$bib" ||
  e2e_fail "Paste did not write the entry as it was"

# Replace the next entry by the clipboard's: its name exists, so a new one is asked for.
e2e_keys N
e2e_wait_for "garcia2021sparse"
edit R
e2e_wait_for ' Replace "garcia2021sparse" by "muller2019tokens"? '
e2e_keys Y
e2e_wait_for 'The name "muller2019tokens" already exists!'
e2e_keys Enter
e2e_wait_for "Enter new entry name:"
e2e_keys End 2 Enter
e2e_until "the replaced entry in the file" grep -q '^@article{muller2019tokens2,$' "$bib"
grep -q 'garcia2021sparse' "$bib" && e2e_fail "Replace kept the old entry"
[ "$(keys)" = "$(echo "$before_paste" | sed 's/garcia2021sparse/muller2019tokens muller2019tokens2/')" ] ||
  e2e_fail "Replace changed other entries: $(keys)"
cmp -s "$E2E_DIR/sample.bak" "$original" || e2e_fail "a later change made the backup again"
ls "$E2E_DIR" | grep -qvE '^(sample\.bib|sample\.bak|original\.bib|run|status)$' &&
  e2e_fail "files left beside the bibliography: $(ls "$E2E_DIR")"

e2e_quit Escape Y
e2e_pass "$1"
