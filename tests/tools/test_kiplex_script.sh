# kiplex-script's output format: "--- screen", 25 lines of 80 characters
# (and 25 lines of 160 hex digits with --attrs), then "exit N" or "waiting".
set -u
script="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$2" "$work/start.bib"  # a copy of the bibliography to start on
bib="$work/start.bib"
fail() { echo "FAIL: $*" >&2; exit 1; }

# Checks one output: the number of screens, the attribute lines, the last line.
check() {
  local out="$1" screens="$2" attrs="$3" last="$4"
  [ "$(printf '%s\n' "$out" | tail -n 1)" = "$last" ] || fail "last line is not '$last'"
  [ "$(printf '%s\n' "$out" | grep -c -- '^--- screen$')" = "$screens" ] || fail "not $screens screens"
  # perl counts characters, not bytes (perl-base is always there).
  printf '%s\n' "$out" | perl -CSD -ne '
    chomp;
    if (/^--- screen$/) { $n = 0; next }
    next if /^(exit \d+|waiting)$/;
    $n++;
    $w = length;
    if ($n <= 25) { $bad = print "row $n has $w characters\n" if $w != 80 }
    elsif ($n <= 50 && '"$attrs"') { $bad = print "attribute row is wrong\n" unless /^[0-9A-F]{160}$/ }
    else { $bad = print "too many lines\n" }
    END { exit($bad ? 1 : 0) }' >&2 || fail "screen format"
}

out="$(printf 'Q' | "$script" "$bib")" || fail "Q: exit status"
check "$out" 1 0 "waiting"
printf '%s\n' "$out" | grep -qF " Really leave? " || fail "Q: no ' Really leave? ' box"

out="$(printf 'Qy' | "$script" "$bib")" || fail "Qy: exit status"
check "$out" 1 0 "exit 0"

out="$(printf 'M<screen><Esc>' | "$script" --attrs -- "$bib")" || fail "--attrs: exit status"
check "$out" 2 1 "waiting"

err="$(printf 'a<Nonsense>' | "$script" "$bib" 2>&1 >/dev/null)"
[ $? -ne 0 ] || true
printf '%s' "$err" | grep -qF "<Nonsense>" || fail "an unknown key name is not reported"
printf 'a<Nonsense>' | "$script" "$bib" >/dev/null 2>&1 && fail "an unknown key name does not fail"
# --help is the tool's own: its notation, not the program's usage.
help="$("$script" --help)" || fail "--help: exit status"
for word in "<space>" "<click:R,C>" "<wait:MS>" "<screen>" "<pgdn>"; do
  printf '%s' "$help" | grep -qF -- "$word" || fail "--help does not name $word"
done
printf '%s' "$help" | grep -qF "bibliography" && fail "--help prints the program's usage"
out="$(printf 'Q<space>' | "$script" "$bib")" || fail "<space>: exit status"
echo "PASS: kiplex-script"
