#!/usr/bin/env bash
# The read-side passes on the ~10 MB and ~100 MB bench files (kiplex_bench,
# whole processes), each beside grep -c '^@' of the same file run in turn
# with it, and the limit it is held to: one pass without a pattern; the
# pattern pass ("author contains knuth", letter case aside), also beside
# grep -ci knuth; and Find from the first entry for texts no entry holds (a
# whole lap): rare letters, a LaTeX spelling, letters apart, common letters.
# Each figure is the median over seven runs of each command, taken in turns;
# each ratio the median of the seven ratios of a run to the yardstick's run
# beside it, so that the load of a shared machine falls on both alike.
# Prints figures; never fails.
#   bench/reads.sh BUILD_DIR
set -uo pipefail
build="$(cd "${1:-build}" && pwd)"
bench="$build/kiplex_bench"
data="$build/bench"
[ -x "$bench" ] || { echo "reads: no $bench"; exit 0; }
runs=7

# Wall seconds of one run of a command, its output thrown away (grep's into
# a file: it stops at the first match when its output is /dev/null).
once() {
  local t0 t1
  t0=$(date +%s%N)
  "$@" >"$data/reads.out" 2>/dev/null
  t1=$(date +%s%N)
  awk -v ns=$((t1 - t0)) 'BEGIN{printf "%.4f", ns / 1e9}'
}
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
# "SECONDS RATIO": the command's median and its median ratio to the
# yardstick (the command in $yard), run in turns.
paired() {
  local a b times="" ratios=""
  for _ in $(seq "$runs"); do
    a=$(once "$@")
    b=$(once "${yard[@]}")
    times+="$a"$'\n'
    ratios+="$(awk -v a="$a" -v b="$b" 'BEGIN{printf "%.2f", (b > 0 ? a / b : 0)}')"$'\n'
  done
  echo "$(printf '%s' "$times" | median) $(printf '%s' "$ratios" | median)"
}
row() { printf '%-48s %9s %9s %7s\n' "$1" "$2" "$3" "$4"; }
show() {
  local r
  r=$(paired "${@:3}")
  row "$1" "${r% *}" "${r#* }x" "$2"
}

for mb in 10 100; do
  f="$data/bench$mb.bib"
  [ -s "$f" ] || continue
  cat "$f" >/dev/null
  yard=(grep -c '^@' "$f")
  g=$(for _ in $(seq "$runs"); do once "${yard[@]}"; echo; done | median)
  printf '\nreads on %s: %d bytes, %s entries\n' "$f" "$(stat -c %s "$f")" "$("$bench" "$f" count | cut -d' ' -f1)"
  row "operation (ratios: paired, vs grep -c '^@')" "seconds" "ratio" "limit"
  row "grep -c '^@'" "$g" "1.00x" "-"
  show "one pass, no pattern" "-" "$bench" "$f" count
  show "the pattern pass, author contains \"knuth\"" "2x" "$bench" "$f" count knuth
  show "  grep -ci knuth" "-" grep -ci knuth "$f"
  show "Find \"qzxwvq\" (rare letters), a whole lap" "3x" "$bench" "$f" find qzxwvq
  show "Find \"gomezzz\", a whole lap" "3x" "$bench" "$f" find gomezzz
  show "Find \"m{\\\"u}llerqzx\" (LaTeX), a whole lap" "3x" "$bench" "$f" find 'm{\"u}llerqzx'
  show "Find \"d. knuthzz\" (letters apart), a whole lap" "3x" "$bench" "$f" find 'd. knuthzz'
  show "Find \"etaoin\" (common letters), a whole lap" "3x" "$bench" "$f" find etaoin
done
rm -f "$data/reads.out"
exit 0
