# The command shell in the real terminal: Misc, DOS shell hands the terminal
# to sh on the normal screen; a command there edits the bibliography file;
# after exit the program has the terminal again, redraws, and shows the
# entry with the same number as before under its new name.
source "$(dirname "$0")/lib.sh"
e2e_start "$1" sample.bib
e2e_wait_row 1 "Quit"
e2e_keys Enter
e2e_wait_entry muller2019tokens 1
e2e_keys N
e2e_wait_entry garcia2021sparse 2

e2e_keys M
e2e_wait_for "DOS shell"
e2e_keys D
e2e_until "the normal screen" test "$(e2e_pane '#{alternate_on}')" = 0
[ "$(e2e_pane '#{mouse_any_flag}#{mouse_sgr_flag}')" = 00 ] || e2e_fail "mouse reporting left on for the shell"
# The output differs from the command line, so the wait sees the shell run it.
e2e_keys -l "sed -i 's/garcia2021sparse/renamed2021/' sample.bib; echo edited-by-\$((1+1))"
e2e_keys Enter
e2e_wait_for "edited-by-2"
e2e_keys -l "exit"
e2e_keys Enter

e2e_until "the program's screen again" e2e_program_shown
e2e_wait_row 1 "Quit"
e2e_wait_entry renamed2021 2
e2e_row_has 4 "║Sparse Attention Patterns for Long Legal Documents" || e2e_fail "the entry's text after the shell"
e2e_row_has 25 "sample.bib" || e2e_fail "the file label after the shell"
e2e_keys N
e2e_wait_entry odegaard2018cache 3

e2e_quit
e2e_check_restored
e2e_pass "$1"
