# The real terminal shows the entry window's frame and gives the terminal
# back as it found it when the program ends.
source "$(dirname "$0")/lib.sh"
e2e_start "$1"
e2e_wait_row 2 "╔═══"
e2e_row_has 25 "╚═══" || e2e_fail "bottom frame line"
e2e_row_has 13 "║" || e2e_fail "side of the frame"
e2e_keys Q
e2e_expect_exit 0
e2e_check_restored
e2e_pass "$1"
