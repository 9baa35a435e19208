# The terminal is given back when a signal ends the program (SEGV as for a
# crash), and taken again, with everything redrawn, after a stop and a
# continue, whatever the terminal's modes were set to while it was stopped.
source "$(dirname "$0")/lib.sh"
for sig in TERM INT HUP SEGV; do
  e2e_start "$1" sample.bib
  e2e_wait_row 1 "Quit"
  kill -s "$sig" "$(e2e_program_pid)"
  e2e_expect_exit $((128 + $(kill -l "$sig")))
  e2e_check_restored
done

e2e_start "$1" sample.bib
e2e_wait_row 1 "Quit"
e2e_keys M
e2e_wait_for "Count entries"
pid="$(e2e_program_pid)"
kill -s TSTP "$pid"
e2e_until "the screen given back on a stop" test "$(e2e_pane '#{alternate_on}')" = 0
e2e_wait_for "e2e: the screen before the program"
kill -s CONT "$pid"
e2e_until "the program's screen again" test "$(e2e_pane '#{alternate_on}')" = 1
e2e_wait_for "Count entries"
e2e_wait_row 1 "Quit"
e2e_keys Escape
e2e_wait_gone "Count entries"
e2e_quit  # ended here, so that its exit status is not taken for the next one's

# A SIGSTOP gives the program no word of it, and meanwhile the terminal is
# put back into line mode with echo (as a shell does for itself): after the
# continue the program's mode is back, so a key acts at once and is not
# echoed into the frame.
e2e_start "$1" sample.bib
e2e_wait_row 1 "Quit"
pid="$(e2e_program_pid)"
tty="$(e2e_pane '#{pane_tty}')"
kill -s STOP "$pid"
stty -F "$tty" sane
kill -s CONT "$pid"
e2e_until "the program's screen again" test "$(e2e_pane '#{alternate_on}')" = 1
e2e_wait_row 1 "Quit"
e2e_keys M
e2e_wait_for "Count entries"
e2e_screen_lacks "M║" || e2e_fail "the key was echoed"
e2e_keys Escape
e2e_wait_gone "Count entries"
e2e_quit
e2e_check_restored
e2e_pass "$1"
