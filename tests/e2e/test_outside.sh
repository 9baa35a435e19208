# The world outside, on a copy of the sample: a BibTeX entry pasted with
# tmux's bracketed paste lands at the end of the file byte for byte after
# one Enter; Key to clipboard puts \cite{KEY} in tmux's buffer; open Link
# gives $BROWSER the DOI link; Undo takes the paste and a Cut back to the
# file as it was.
source "$(dirname "$0")/lib.sh"
bib="$E2E_DIR/sample.bib"
original="$E2E_DIR/original.bib"
cp "$bib" "$original"
printf '@Article{pasted2024,\n  author = {P. Aster},\n  title  = {Pasted \\emph{in} Whole}\n}' > "$E2E_DIR/paste.txt"

# $BROWSER: a script that writes its arguments, one a line, and nothing else.
cat > "$E2E_DIR/browser" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$@" > "$E2E_DIR/browser-args"
SCRIPT
chmod +x "$E2E_DIR/browser"
cat > "$E2E_DIR/with-browser" <<SCRIPT
#!/bin/sh
BROWSER="$E2E_DIR/browser" exec "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")" "\$@"
SCRIPT
chmod +x "$E2E_DIR/with-browser"

# Opens the Edit pull-down and chooses an item by its key.
edit() {
  e2e_keys E
  e2e_wait_for "Key to clipboard"
  e2e_keys "$1"
}

e2e_start "$E2E_DIR/with-browser" sample.bib
e2e_tmux set -g set-clipboard on
e2e_wait_row 1 "Quit"

e2e_tmux load-buffer "$E2E_DIR/paste.txt"
e2e_tmux paste-buffer -p -t "$E2E_TARGET"
e2e_wait_for " Add 1 pasted entry at the end of the file? "
e2e_keys Enter
e2e_wait_entry pasted2024 36
cmp -s <(cat "$original" "$E2E_DIR/paste.txt"; echo) "$bib" || e2e_fail "the pasted entry is not at the end byte for byte"
cp "$bib" "$E2E_DIR/pasted.bib"

edit K
e2e_wait_for " Copied to the clipboard: \\cite{pasted2024} "
[ "$(e2e_tmux show-buffer)" = '\cite{pasted2024}' ] || e2e_fail "tmux's buffer holds $(e2e_tmux show-buffer)"
e2e_keys Enter
e2e_wait_gone " Copied to the clipboard: "

e2e_keys N
e2e_wait_entry muller2019tokens 1
edit L
e2e_until "the browser's arguments" test -s "$E2E_DIR/browser-args"
[ "$(cat "$E2E_DIR/browser-args")" = "https://doi.org/10.5555/jclm.2019.41.3.211" ] ||
  e2e_fail "the browser was given $(cat "$E2E_DIR/browser-args")"
e2e_wait_entry muller2019tokens 1

e2e_wait_gone "Key to clipboard"
edit C
e2e_wait_for " Delete muller2019tokens? "
e2e_keys Enter
e2e_wait_for "garcia2021sparse"
e2e_until "the cut" sh -c "! grep -q 'muller2019tokens' '$bib'"

edit U
e2e_until "the cut taken back" cmp -s "$E2E_DIR/pasted.bib" "$bib"
e2e_wait_entry muller2019tokens 1
edit U
e2e_until "the paste taken back" cmp -s "$original" "$bib"
e2e_wait_gone "Key to clipboard"
edit U
e2e_wait_for " Nothing to undo. "
e2e_keys Enter
e2e_quit
e2e_check_restored
e2e_pass "$1"
