# Starting: with no file name the program asks " Bib File: "; a name typed
# there is completed with ".bib" and opened, a missing one can be created;
# "make run" (or, for the second program, the same command line) starts on
# the sample bibliography with the shipped configuration.
source "$(dirname "$0")/lib.sh"

e2e_start "$1"
e2e_wait_row 11 " Bib File: "
e2e_row_has 10 "╔═[■]═" || e2e_fail "the question's box"
e2e_keys -l sample
e2e_wait_row 11 " Bib File: sample"
e2e_keys Enter
e2e_wait_row 1 "Quit"
e2e_row_has 25 "/sample.bib" || e2e_fail "the file's name on the frame"
e2e_quit Escape Y
e2e_check_restored

e2e_start "$1"
e2e_wait_row 11 " Bib File: "
e2e_keys -l fresh
e2e_keys Enter
e2e_wait_for "/fresh.bib does not exist."
e2e_has_text "│ New name │" && e2e_has_text "│ Create │" && e2e_has_text "│ Abort │" ||
  e2e_fail "the three answers"
e2e_keys Right Enter
e2e_wait_row 1 "Quit"
[ -f "$E2E_DIR/fresh.bib" ] && [ ! -s "$E2E_DIR/fresh.bib" ] || e2e_fail "no empty fresh.bib"
e2e_quit Escape Y

# An empty answer ends the program after its box.
e2e_start "$1"
e2e_wait_row 11 " Bib File: "
e2e_keys Enter
e2e_wait_for " No bibliography files to process! "
e2e_keys Enter
e2e_expect_exit 1
e2e_check_restored

# A fatal error of the first pass after a box: the message is written on the
# normal screen once the terminal is given back.
printf '%s\n' '\parameters{' 'texinputs = a*b' 'version = 1.3a' '}' 'end' > "$E2E_DIR/bad.cfg"
e2e_start "$1" /c bad.cfg sample.bib
e2e_wait_for "not a valid directory name!"
e2e_keys Enter
e2e_expect_exit 1
e2e_check_restored
e2e_screen | grep -qx "Configuration file error:" &&
  e2e_screen | grep -qx "   Incorrect configuration file version!" || e2e_fail "the message after the screen"

# The command line is kept short in a script of its own. make run starts on
# its copy of the sample in the build directory, never on the tracked one.
src="$KIPLEX_SOURCE_DIR"
if [ "$(basename "$1")" = kiplex ]; then
  # With the build's own KIPLEX_WERROR, or make would configure the build
  # directory again and rebuild under the other tests.
  werror="$(sed -n 's/^KIPLEX_WERROR:BOOL=//p' "$KIPLEX_BUILD_DIR/CMakeCache.txt")"
  printf 'exec make -s --no-print-directory -C %q run BUILD=%q KIPLEX_WERROR=%q\n' \
    "$src" "$KIPLEX_BUILD_DIR" "${werror:-OFF}" > "$E2E_DIR/sample"
  shown="$(basename "$KIPLEX_BUILD_DIR")/sample.bib"
else
  printf 'exec %q sample.bib\n' "$1" > "$E2E_DIR/sample"
  shown="$(basename "$E2E_DIR")/sample.bib"
fi
chmod +x "$E2E_DIR/sample"
e2e_start "$E2E_DIR/sample"
e2e_wait_row 1 "Quit"
e2e_row_has 25 "$shown" || e2e_fail "the sample's name on the frame"
cmp -s "$src/cfg/kiplex.cfg" "$(dirname "$1")/$(basename "$1").cfg" ||
  e2e_fail "the configuration beside the program is not cfg/kiplex.cfg"
e2e_quit Escape Y
e2e_pass "$1"
