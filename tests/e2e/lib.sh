# The end-to-end harness: a real executable in a detached tmux session of
# exactly 80 x 25 with TERM=xterm-256color (or $E2E_TERM), driven with send-keys (mouse
# reports as SGR bytes), read with capture-pane. Each test sources this file,
# calls e2e_start with the executable (its $1), and ends with e2e_pass.
# Every wait polls the pane against a time limit; nothing sleeps blindly.

set -u

E2E_SOCKET=""  # a tmux server of its own for each start (see e2e_start)
E2E_SOCKETS=()
E2E_TARGET="e2e:0.0"
E2E_DIR="$(mktemp -d "${TMPDIR:-/tmp}/kiplex-e2e.XXXXXX")"
E2E_BEFORE=""
E2E_TIMEOUT="${E2E_TIMEOUT:-30}"  # generous: CI machines may be busy
# A copy of the sample bibliography, for tests that start on it.
E2E_SOURCE="${KIPLEX_SOURCE_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
cp "$E2E_SOURCE/examples/sample.bib" "$E2E_DIR/sample.bib"

e2e_tmux() { tmux -L "$E2E_SOCKET" -f /dev/null "$@"; }

e2e_cleanup() {
  local socket
  for socket in "${E2E_SOCKETS[@]}"; do tmux -L "$socket" kill-server 2>/dev/null; done
  rm -rf "$E2E_DIR" 2>/dev/null
}
trap e2e_cleanup EXIT

# The pane as text, one line a row (25 lines).
e2e_screen() { e2e_tmux capture-pane -p -t "$E2E_TARGET"; }
# One row (1..25) of the pane (trailing blanks dropped); with colours when the
# second argument is -e.
e2e_row() { e2e_tmux capture-pane -p ${2:-} -t "$E2E_TARGET" | sed -n "${1}p"; }
# A tmux format about the pane, e.g. '#{alternate_on}'.
e2e_pane() { e2e_tmux display-message -p -t "$E2E_TARGET" "$1"; }

e2e_fail() {
  echo "FAIL: $*" >&2
  echo "--- pane:" >&2
  e2e_screen >&2 2>/dev/null
  exit 1
}

# Polls until the command succeeds, or fails the test after E2E_TIMEOUT s.
e2e_until() {
  local what="$1"
  shift
  local deadline=$((SECONDS + E2E_TIMEOUT))
  until "$@"; do
    [ "$SECONDS" -ge "$deadline" ] && e2e_fail "timed out waiting for $what"
    sleep 0.05
  done
}

# The cells of a row shown in one pair of colours, given as the SGR numbers
# "FG;BG" (e.g. "97;41", bright white on red); separate runs joined by "|".
e2e_cells_in() {
  e2e_row "$1" -e | perl -CSD -e '
    my ($want) = @ARGV;
    local $/;
    my $s = <STDIN>;
    chomp $s;
    my ($fg, $bg, $out, $in) = (39, 49, "", 0);
    while ($s =~ /\G(?:\e\[([0-9;]*)m|(.))/gcs) {
      if (defined $1) {
        my @p = split /;/, ($1 eq "" ? "0" : $1);
        while (@p) {
          my $p = shift @p;
          if ($p == 0) { ($fg, $bg) = (39, 49) }
          elsif ($p == 38 || $p == 48) {
            my $v = shift @p;
            $v = $v == 5 ? "5;" . shift(@p) : join(";", $v, splice(@p, 0, 3));
            if ($p == 38) { $fg = "38;$v" } else { $bg = "48;$v" }
          }
          elsif (($p >= 30 && $p <= 39) || ($p >= 90 && $p <= 97)) { $fg = $p }
          elsif (($p >= 40 && $p <= 49) || ($p >= 100 && $p <= 107)) { $bg = $p }
        }
        next;
      }
      my $match = "$fg;$bg" eq $want;
      if ($match) { $out .= $2 } elsif ($in) { $out .= "|" }
      $in = $match;
    }
    $out =~ s/\|$//;
    print "$out\n";' "$2"
}

e2e_has_text() { e2e_screen | grep -qF -- "$1"; }
e2e_row_has() { e2e_row "$1" | grep -qF -- "$2"; }
e2e_row_lacks() { ! e2e_row "$1" | grep -qF -- "$2"; }
e2e_screen_lacks() { ! e2e_has_text "$1"; }

e2e_wait_for() { e2e_until "\"$1\"" e2e_has_text "$1"; }
e2e_wait_gone() { e2e_until "\"$1\" to go" e2e_screen_lacks "$1"; }
e2e_wait_row() { e2e_until "\"$2\" on row $1" e2e_row_has "$1" "$2"; }

# The top frame line names the entry and ends with its number(s), e.g.
# e2e_wait_entry garcia2021sparse 2 (with a pattern on: "3═12").
e2e_entry_shown() { local top; top="$(e2e_row 2)"; [[ "$top" == *"═$1═"* && "$top" == *"═$2═▲" ]]; }
e2e_wait_entry() { e2e_until "entry $1 ($2) on the top line" e2e_entry_shown "$1" "$2"; }

# Keys by tmux's names (Left, Escape, Enter, C-c, ...) or as text.
e2e_keys() { e2e_tmux send-keys -t "$E2E_TARGET" "$@"; }

# Mouse reports as an xterm sends them with modes 1002 and 1006.
e2e_press() { e2e_tmux send-keys -t "$E2E_TARGET" -l $'\e[<0;'"$2;$1M"; }
e2e_move() { e2e_tmux send-keys -t "$E2E_TARGET" -l $'\e[<32;'"$2;$1M"; }
e2e_release() { e2e_tmux send-keys -t "$E2E_TARGET" -l $'\e[<0;'"$2;$1m"; }
e2e_click() { e2e_press "$1" "$2"; e2e_release "$1" "$2"; }

# Starts (afresh) a shell in the pane, shows a line of its own, then runs the
# executable with the arguments in E2E_DIR; the screen as it was just before
# is kept for e2e_check_restored.
e2e_start() {
  local exe
  exe="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
  shift
  [ -x "$exe" ] || e2e_fail "no executable $exe"
  # A fresh server for every start: a server being killed cannot be reused
  # at once without a race.
  [ -n "$E2E_SOCKET" ] && e2e_tmux kill-server 2>/dev/null
  E2E_SOCKET="kiplex-e2e-$$-$RANDOM-${#E2E_SOCKETS[@]}"
  E2E_SOCKETS+=("$E2E_SOCKET")
  rm -f "$E2E_DIR/status"
  # The shell keeps no history: bash writes it as the server ends it, which
  # may be after the cleanup has removed E2E_DIR.
  e2e_tmux new-session -d -s e2e -x 80 -y 25 \
    "cd '$E2E_DIR' && env -i HOME='$E2E_DIR' HISTFILE=/dev/null PATH='$PATH' TERM=${E2E_TERM:-xterm-256color} LANG=C.UTF-8 PS1='$ ' bash --norc --noprofile"
  e2e_until "the shell" e2e_has_text '$'
  e2e_keys "clear; echo 'e2e: the screen before the program'" Enter
  e2e_wait_for "e2e: the screen before the program"
  # A script of its own runs the program, so that the exit status is kept
  # also when a signal ends the program (an interactive shell would drop the
  # rest of the command line after an interrupt). The script names the
  # executable, so the line typed is as short wherever the checkout lives.
  printf '%s\n' 'ulimit -c 0' "$(printf '%q' "$exe")"' "$@"' 'echo $? > status' > "$E2E_DIR/run"
  local cmd="bash run"
  local a
  for a in "$@"; do cmd+=" '$a'"; done
  e2e_keys -l "$cmd"
  e2e_wait_for "$cmd"
  E2E_BEFORE="$(e2e_screen)"
  e2e_keys Enter
  e2e_until "the program's screen" e2e_program_shown
}

e2e_program_shown() {
  [ -s "$E2E_DIR/status" ] && e2e_fail "the program ended at once with $(cat "$E2E_DIR/status")"
  # A terminal type without an alternate screen (linux) shows the bar in place.
  [ "$(e2e_pane '#{alternate_on}')" = 1 ] || { [ -n "${E2E_TERM:-}" ] && e2e_row_has 1 "Quit"; }
}

# The process id of the program started by e2e_start.
e2e_program_pid() { pgrep -P "$(pgrep -P "$(e2e_pane '#{pane_pid}')" | head -n 1)" | head -n 1; }

# Waits for the program to end and checks its exit code.
e2e_expect_exit() {
  e2e_until "the program to end" test -s "$E2E_DIR/status"
  local code
  code="$(cat "$E2E_DIR/status")"
  [ "$code" = "$1" ] || e2e_fail "exit code $code, expected $1"
}

# Leaving with the key $1 (Q by default, or Escape) and the answer $2 (y by
# default, or Y) to " Really leave? ": the program ends with exit code 0.
e2e_quit() {
  e2e_keys "${1:-Q}"
  e2e_wait_for " Really leave? "
  e2e_keys "${2:-y}"
  e2e_expect_exit 0
}

# The terminal is as the program found it: the normal screen shows what it
# showed before the program started, mouse reporting is off, the cursor shown.
e2e_check_restored() {
  [ "$(e2e_pane '#{alternate_on}')" = 0 ] || e2e_fail "still on the alternate screen"
  e2e_until "the shell's prompt" test "$(e2e_screen | grep -c '^\$')" -ge 2
  [ "$(e2e_pane '#{mouse_any_flag}#{mouse_button_flag}#{mouse_sgr_flag}')" = 000 ] ||
    e2e_fail "mouse reporting left on"
  [ "$(e2e_pane '#{cursor_flag}')" = 1 ] || e2e_fail "cursor left hidden"
  local before after
  before="$(printf '%s\n' "$E2E_BEFORE" | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}')"
  after="$(e2e_screen | head -n "$(printf '%s\n' "$before" | wc -l)")"
  [ "$before" = "$after" ] || e2e_fail "the screen before the program is not back:
$before
--- now:
$after"
}

e2e_pass() {
  echo "PASS: $(basename "$0") $*"
  exit 0
}
