#!/usr/bin/env bash
# Benchmarks of the store on ~10 MB and ~100 MB bibliographies built from the
# corpus: whole-process times of Goto Number to the last entry and of Back
# from it, with and without a pattern, beside grep -c '^@' and cat, with the
# ratio of each to grep, and peak memory; and one Replace on the ~100 MB
# file beside a synced dd copy of it. Prints figures; never fails a build.
#   bench/run.sh BUILD_DIR
set -uo pipefail
build="${1:-build}"
src="$(cd "$(dirname "$0")/.." && pwd)"
cmake --build "$build" --target kiplex_bench >/dev/null || { echo "bench: build failed"; exit 0; }
bench="$build/kiplex_bench"
data="$build/bench"
mkdir -p "$data"
bash "$src/tests/corpus/fetch" "$build/corpus"
if [ -z "$(find "$build/corpus" -name '*.bib' -print -quit)" ]; then
  echo "bench: no corpus, nothing to measure"; exit 0
fi
for mb in 10 100; do
  [ -s "$data/bench$mb.bib" ] || bash "$src/bench/build_data.sh" "$build/corpus" "$data/bench$mb.bib" "$mb"
done

# Seconds (wall clock) and peak kilobytes of one command: "SECONDS KB". The
# output goes to $sink: a file for grep, which stops at the first match
# instead of counting when it sees its output is /dev/null.
sink=/dev/null
measure() {
  local t0 t1 peak="-"
  t0=$(date +%s%N)
  if [ -x /usr/bin/time ]; then
    peak=$( (/usr/bin/time -f 'PEAK %M' "$@" >"$sink") 2>&1 | grep '^PEAK' | tail -1)
    peak=${peak#PEAK }
  else
    "$@" >"$sink" 2>&1
  fi
  t1=$(date +%s%N)
  awk -v ns=$((t1 - t0)) -v p="$peak" 'BEGIN{printf "%.3f %s\n", ns / 1e9, p}'
}
# Best of three runs (warm page cache).
best() {
  local best="" line
  for _ in 1 2 3; do
    line=$(measure "$@")
    if [ -z "$best" ] || awk -v a="${line%% *}" -v b="${best%% *}" 'BEGIN{exit !(a<b)}'; then best=$line; fi
  done
  echo "$best"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{ if (b > 0) printf "%.1fx", a / b; else print "-" }'; }

for mb in 10 100; do
  f="$data/bench$mb.bib"
  size=$(stat -c %s "$f")
  cat "$f" >/dev/null
  last=$("$bench" "$f" count)
  lastk=$("$bench" "$f" count knuth)
  g=$(sink="$data/grep.out" best grep -c '^@' "$f"); c=$(best cat "$f")
  gt=${g%% *}
  goto=$(best "$bench" "$f" goto "$last"); back=$(best "$bench" "$f" back "$last")
  gotok=$(best "$bench" "$f" goto "$lastk" knuth); backk=$(best "$bench" "$f" back "$lastk" knuth)
  backonly=$(awk -v a="${back%% *}" -v b="${goto%% *}" 'BEGIN{d=a-b; if (d<0) d=0; printf "%.3f", d}')
  backonlyk=$(awk -v a="${backk%% *}" -v b="${gotok%% *}" 'BEGIN{d=a-b; if (d<0) d=0; printf "%.3f", d}')
  printf '\n%s: %d bytes, %d entries, %d with author containing "knuth"\n' "$f" "$size" "$last" "$lastk"
  printf '%-40s %9s %8s %10s\n' "operation" "seconds" "vs grep" "peak KiB"
  printf '%-40s %9s %8s %10s\n' "grep -c '^@'" "$gt" "1.0x" "${g#* }"
  printf '%-40s %9s %8s %10s\n' "cat" "${c%% *}" "$(ratio "${c%% *}" "$gt")" "${c#* }"
  printf '%-40s %9s %8s %10s\n' "start + Goto Number last" "${goto%% *}" "$(ratio "${goto%% *}" "$gt")" "${goto#* }"
  printf '%-40s %9s %8s %10s\n' "Back from the last (back run - goto run)" "$backonly" "$(ratio "$backonly" "$gt")" "${back#* }"
  printf '%-40s %9s %8s %10s\n' "start + Goto Number last, pattern on" "${gotok%% *}" "$(ratio "${gotok%% *}" "$gt")" "${gotok#* }"
  printf '%-40s %9s %8s %10s\n' "Back from the last, pattern on" "$backonlyk" "$(ratio "$backonlyk" "$gt")" "${backk#* }"
done
# One Replace of an entry in the middle of the 100 MB file by itself, beside
# a synced copy of the file by dd.
f="$data/bench100.bib"
work="$data/replace100.bib"
cp "$f" "$work"
mid=$(( $("$bench" "$work" count) / 2 ))
d=$(best dd if="$work" of="$data/dd100.copy" bs=1M conv=fsync status=none)
rm -f "$data/dd100.copy"
rep=$(best "$bench" "$work" replace "$mid")
reb=$(best "$bench" "$work" rebuild "$mid")
printf '\n%s: Replace of entry %d by itself\n' "$work" "$mid"
printf '%-40s %9s %8s %10s\n' "operation" "seconds" "vs dd" "peak KiB"
printf '%-40s %9s %8s %10s\n' "dd bs=1M conv=fsync" "${d%% *}" "1.0x" "${d#* }"
printf '%-40s %9s %8s %10s\n' "start + Goto + Replace, with the .bak" "${rep%% *}" "$(ratio "${rep%% *}" "${d%% *}")" "${rep#* }"
printf '%-40s %9s %8s %10s\n' "start + Goto + Replace, .bak made" "${reb%% *}" "$(ratio "${reb%% *}" "${d%% *}")" "${reb#* }"
rm -f "$work" "$data/replace100.bak" "$data/kiplex_bench.aux"

echo
echo "(The store is driven by bench/kiplex_bench; timing the whole program awaits its main loop.)"
exit 0
