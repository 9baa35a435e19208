# A save that meets the file-size limit (ulimit -f) is a failed write like a
# full disk: the program goes on, says so, and leaves the file as it was
# with nothing beside it; it is not ended by SIGXFSZ with the terminal raw.
source "$(dirname "$0")/lib.sh"
bib="$E2E_DIR/big.bib"
for i in $(seq 1 3000); do
  printf '@misc{k%d,\n  title = {Entry number %d of a file larger than the limit}\n}\n\n' "$i" "$i"
done >"$bib"
cp "$bib" "$E2E_DIR/original.bib"
# The program under a limit of 64 KB per file written; the file is 250 KB.
printf '%s\n' '#!/bin/bash' 'ulimit -f 64' "exec '$(cd "$(dirname "$1")" && pwd)/$(basename "$1")' \"\$@\"" \
  >"$E2E_DIR/limited"
chmod +x "$E2E_DIR/limited"

e2e_start "$E2E_DIR/limited" big.bib
e2e_wait_row 1 "Quit"
e2e_keys N
e2e_wait_entry k1 1
e2e_keys E
e2e_wait_for "Replace"
e2e_keys C
e2e_wait_for " Delete k1? "
e2e_keys Y
# The backup needs no copy (the old file itself becomes it when the new one
# takes its place), so the limit first meets the rebuild's aux file.
e2e_wait_for " Error writing aux file "
e2e_has_text "large) - nothing saved" || e2e_fail "the box does not give the cause"
e2e_keys Enter
e2e_wait_gone " Error writing aux file "
[ -s "$E2E_DIR/status" ] && e2e_fail "the program ended with $(cat "$E2E_DIR/status")"
cmp -s "$bib" "$E2E_DIR/original.bib" || e2e_fail "the file changed"
# Nothing was saved, so no backup was made.
[ ! -e "$E2E_DIR/big.bak" ] || e2e_fail "a backup of a file that was not saved"
ls "$E2E_DIR" | grep -qvE '^(big\.bib|big\.bak|original\.bib|sample\.bib|limited|run|status)$' &&
  e2e_fail "files left beside the bibliography: $(ls "$E2E_DIR")"

e2e_quit Escape Y
e2e_check_restored
e2e_pass "$1"
