# The top menu on row 1 and the entry window's frame, in the real terminal;
# Left and Right move the highlight along the bar.
source "$(dirname "$0")/lib.sh"
e2e_start "$1" sample.bib
e2e_wait_row 1 "Quit"

row="$(printf "%-80s" "$(e2e_row 1)")"  # the pane drops trailing blanks
for item in "2 Next" "9 Back" "16 Goto" "23 Edit" "30 Add" "36 Dump" "43 Pattern" \
            "53 Files" "61 Misc" "74 Quit"; do
  col="${item%% *}"
  text=" ${item#* } "
  [ "${row:col-1:${#text}}" = "$text" ] || e2e_fail "\"$text\" is not at column $col of row 1"
done

line="$(printf '═%.0s' $(seq 78))"
# The corners hold the scroll arrows (the mouse is in use); the bottom line
# carries the file label from column 3.
[ "$(e2e_row 2)" = "▲${line}▲" ] || e2e_fail "top line of the frame"
bottom="$(e2e_row 25)"
[ "${bottom:0:3}" = "▼═." ] && [ "${bottom:79:1}" = "▼" ] || e2e_fail "bottom line of the frame"
printf '%s' "$bottom" | grep -qF "/sample.bib═══" || e2e_fail "the file label"
for r in $(seq 3 24); do
  side="$(e2e_row "$r")"
  [ "${side:0:1}" = "║" ] && [ "${side:79:1}" = "║" ] || e2e_fail "row $r is not framed by ║"
done

# The highlighted item is bright white on red, the others on blue (the pane
# drops the blank that ends the row).
highlighted() { test "$(e2e_cells_in 1 "97;41" | sed 's/ *$//')" = "$(printf '%s' "$1" | sed 's/ *$//')"; }
highlight() { e2e_until "the highlight on \"$1\"" highlighted "$1"; }
highlight " Next "
e2e_keys Right
highlight " Back "
e2e_keys Right
highlight " Goto "
e2e_keys Left Left
highlight " Next "
e2e_keys Left
highlight " Quit "
e2e_pass "$1"
