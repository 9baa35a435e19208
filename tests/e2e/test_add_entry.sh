# Add with AddMultiple on a copy of the sample: two new entries given in one
# Add, in front of the current entry; both are in the file one after the
# other, every other line is as it was, and the .bak holds the old file.
# A hang-up before the empty name loses no entry saved in the editor.
source "$(dirname "$0")/lib.sh"
bib="$E2E_DIR/sample.bib"
original="$E2E_DIR/original.bib"
cp "$bib" "$original"
optional="journaltitle date volume number pages month note doi url urldate issn eprint keywords abstract language"

# One new article: its name, then Default with author, title, journal and
# year typed and the optional fields left empty, and Save.
add_article() {
  e2e_wait_for " Enter entry name: "
  e2e_keys -l "$1"
  e2e_keys Enter
  e2e_wait_row 1 "Which?"
  e2e_keys D
  local field value
  for field in author title journal year; do
    case "$field" in
      author) value="$2" ;; title) value="$3" ;; journal) value="Journal of Tests" ;; year) value="2024" ;;
    esac
    e2e_wait_for "$field: "
    e2e_keys -l "$value"
    e2e_keys Enter
  done
  for field in $optional; do
    e2e_wait_for "$field: "
    e2e_keys Enter
  done
  e2e_wait_gone "language: "
  e2e_keys S
}

e2e_start "$1" sample.bib
e2e_wait_row 1 "Quit"
e2e_keys N
e2e_wait_for "muller2019tokens"
e2e_keys A
e2e_wait_for "Before Entry?"
e2e_keys C
add_article "first2024" "Ada Lind" "the first new entry"
# The entry just added stays shown behind the next name dialog.
add_article "second2024" "Ben Stock" "the second new entry"
e2e_wait_for " Enter entry name: "
e2e_screen | grep -q "Ben Stock" || e2e_fail "the entry added last is not shown behind the name dialog"
grep -q '^@ARTICLE{second2024,' "$bib" || e2e_fail "an entry saved in the editor is not in the file yet"
e2e_keys Enter
e2e_wait_gone " Enter entry name: "
e2e_wait_entry second2024 2

header="$(grep -n '^@article{muller2019tokens,' "$original" | cut -d: -f1)"
[ "$(head -n $((header - 1)) "$bib")" = "$(head -n $((header - 1)) "$original")" ] ||
  e2e_fail "the lines before the new entries changed"
new="$(sed -n "$header,\$p" "$bib")"
expected_new="$(printf '%s\n' '@ARTICLE{first2024,' '  author = {Ada Lind},' \
  '  title = {The First New Entry},' '  journal = {Journal of Tests},' '  year = 2024' '}' \
  '@ARTICLE{second2024,' '  author = {Ben Stock},' '  title = {The Second New Entry},' \
  '  journal = {Journal of Tests},' '  year = 2024' '}')"
[ "$(printf '%s\n' "$new" | head -n 12)" = "$expected_new" ] ||
  e2e_fail "the new entries are not in front of the current entry:
$(printf '%s\n' "$new" | head -n 14)"
[ "$(printf '%s\n' "$new" | tail -n +13)" = "$(tail -n +"$header" "$original")" ] ||
  e2e_fail "the lines from the current entry on changed"
cmp -s "$E2E_DIR/sample.bak" "$original" || e2e_fail "the backup is not the file as it was"
e2e_quit  # ended here, so that its exit status is not taken for the next one's

cp "$original" "$bib"
e2e_start "$1" sample.bib
e2e_wait_row 1 "Quit"
e2e_keys A
e2e_wait_for "Before Entry?"
e2e_keys E
add_article "third2024" "Cy Hung" "the entry before the hang-up"
e2e_wait_for " Enter entry name: "
kill -s HUP "$(e2e_program_pid)"
e2e_expect_exit 129
e2e_check_restored
[ "$(head -c "$(stat -c %s "$original")" "$bib")" = "$(cat "$original")" ] ||
  e2e_fail "the file before the appended entry changed"
tail -n 7 "$bib" | grep -q '^@ARTICLE{third2024,' || e2e_fail "the entry saved before the hang-up was lost"
ls "$E2E_DIR" | grep -v -e '^sample\.b' -e '^original\.bib$' -e '\.cfg$' -e '^run$' -e '^status$' | grep . &&
  e2e_fail "a temporary file was left behind"
e2e_pass "$1"
