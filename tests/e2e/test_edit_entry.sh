# The entry editor on a copy of the sample: a click on the title opens the
# field text editor, the new title is saved into the rebuilt entry with every
# other byte of the file kept and the .bak holding the old file; a key
# changed to one that exists is reported when saved.
source "$(dirname "$0")/lib.sh"
bib="$E2E_DIR/sample.bib"
original="$E2E_DIR/original.bib"
cp "$bib" "$original"

e2e_start "$1" sample.bib
e2e_wait_row 1 "Quit"
e2e_keys N
e2e_wait_for "muller2019tokens"
e2e_keys E
e2e_wait_for "Replace"
e2e_keys E
e2e_wait_row 1 "Which?"

# A click on the title's text edits that field alone.
row="$(e2e_screen | grep -n 'Subword Tokens' | head -n 1 | cut -d: -f1)"
[ -n "$row" ] || e2e_fail "the title is not shown in the entry editor"
col="$(e2e_row "$row" | perl -CSD -ne 'print index($_, "Subword") + 3')"
e2e_click "$row" "$col"
e2e_wait_for "title: Subword Tokens"
e2e_keys C-u
e2e_wait_gone "Subword Tokens"
e2e_keys -l "parse trees revisited"
e2e_wait_for "title: parse trees revisited"
e2e_keys Enter
e2e_wait_for "Parse Trees Revisited"  # capitalised on leaving
e2e_keys S
e2e_wait_row 1 "Next"
e2e_until "the new title in the file" grep -q '^  title     = {Parse Trees Revisited},$' "$bib"

# Every line before the entry and after it is as it was.
header="$(grep -n '^@article{muller2019tokens,' "$original" | cut -d: -f1)"
end="$(awk -v h="$header" 'NR > h && /^}/ { print NR; exit }' "$original")"
[ "$(head -n $((header - 1)) "$bib")" = "$(head -n $((header - 1)) "$original")" ] ||
  e2e_fail "the lines before the entry changed"
after="$(($(wc -l < "$original") - end))"
[ "$(tail -n "$after" "$bib")" = "$(tail -n +$((end + 1)) "$original")" ] ||
  e2e_fail "the lines after the entry changed"
sed -n "$header,\$p" "$bib" | grep -q '^@article{muller2019tokens,$' || e2e_fail "the entry is not rebuilt in its place"
# The shipped configuration keeps the entry's layout: only the title changed.
[ "$(diff "$original" "$bib" | grep -c '^[<>]')" = 2 ] || e2e_fail "more than the title changed"
cmp -s "$E2E_DIR/sample.bak" "$original" || e2e_fail "the backup is not the file as it was"
e2e_wait_for "Parse Trees Revisited"

# A key that another entry has already.
saved="$(cat "$bib")"
e2e_keys E
e2e_wait_for "Replace"
e2e_keys E
e2e_wait_row 1 "Which?"
e2e_keys N
e2e_wait_for " Entry Name is: "
e2e_keys C-u
e2e_keys -l "garcia2021sparse"
e2e_keys Enter
e2e_wait_gone " Entry Name is: "
e2e_keys S
e2e_wait_for 'The name "garcia2021sparse" already exists!'
[ "$(cat "$bib")" = "$saved" ] || e2e_fail "the file changed before the name was settled"
e2e_pass "$1"
