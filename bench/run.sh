#!/usr/bin/env bash
# Benchmarks on ~10 MB, ~100 MB and ~1 GB bibliographies built from the corpus:
# whole-process times of Goto Number to the last entry and of Back from it,
# with and without a pattern, through the store alone (kiplex_bench) and
# through the whole program (kiplex-script typing the keys), and of the
# entry list paged ten times; beside grep -c '^@' and cat, with the ratio of
# each to grep, and peak memory; and one Replace on the ~100 MB file beside
# a synced dd copy of it; Find going round the ~100 MB file; Misc > Validate's
# pass on it beside Misc > Count's; the pattern pass and Find on ~10 MB and
# ~100 MB, each with its limit (bench/reads.sh); the writes to the
# bibliography and the dump file (bench/writes.sh); the bytes a one-character
# edit changes; the writes and bytes a Next sends to the real terminal
# (bench/frame_writes.sh); and the round-trip fuzz target's executions a
# second (bench/fuzz_speed.sh). Prints figures; never fails a build.
#   bench/run.sh BUILD_DIR
set -uo pipefail
build="${1:-build}"
src="$(cd "$(dirname "$0")/.." && pwd)"
cmake --build "$build" --target kiplex_bench kiplex-script >/dev/null || { echo "bench: build failed"; exit 0; }
# Writes and bytes per Next in the real terminal (one frame, one write).
bash "$src/bench/frame_writes.sh" "$build"
bench="$build/kiplex_bench"
data="$build/bench"
mkdir -p "$data"
bash "$src/tests/corpus/fetch" "$build/corpus"
if [ -z "$(find "$build/corpus" -name '*.bib' -print -quit)" ]; then
  echo "bench: no corpus, nothing to measure"; exit 0
fi
for mb in 10 100 1024; do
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
# Best of three of the seconds a kiplex_bench command prints last.
inproc() {
  local b="" t
  for _ in 1 2 3; do
    t=$("$@" 2>/dev/null | awk '{print $NF}')
    if [ -z "$b" ] || awk -v a="$t" -v b="$b" 'BEGIN{exit !(a<b)}'; then b=$t; fi
  done
  echo "$b"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{ if (b > 0) printf "%.1fx", a / b; else print "-" }'; }
minus() { awk -v a="$1" -v b="$2" 'BEGIN{d=a-b; if (d<0) d=0; printf "%.3f", d}'; }
# The whole program typing the keys (kiplex-script's notation) of a key file:
#   sh "$typed" KEYFILE [kiplex arguments]; keys NAME KEYS makes the key file.
typed="$data/typed.sh"
printf '#!/bin/sh\nkeys="$1"; shift\nexec "%s" "$@" <"$keys"\n' "$(cd "$build" && pwd)/kiplex-script" >"$typed"
keys() { printf '%s' "$2" >"$data/$1.keys"; echo "$data/$1.keys"; }
pgdns() { printf '<pgdn>%.0s' $(seq "$1"); }
# The program's own count of the entries it shows (its configuration
# declares other entry types than kiplex_bench): the last number of its
# entry list, paged to the end.   shown_count FILE ABOUT [kiplex arguments]
shown_count() {
  local f="$1" k
  k=$(keys count "GE$(pgdns $(($2 / 100 + 100)))<screen><esc>Qy")
  shift 2
  sh "$typed" "$k" "$f" "$@" | sed -n 4p | grep -o '([0-9]*\( to [0-9]*\)\{0,1\})' | tr -dc '0-9 ' |
    awk '{print $NF}'
}
row() { printf '%-44s %9s %8s %10s\n' "$1" "${2%% *}" "$(ratio "${2%% *}" "$gt")" "${2#* }"; }

# A pattern file: the entry's author (field 1 of the shipped configuration)
# contains "knuth", letter case aside; saved switched on.
perl -e 'my $r = "\0" x 7355;
  substr($r, 0, 1) = "\x01"; substr($r, 25, 1) = "\x01";
  substr($r, 50, 6) = "\x05knuth"; substr($r, 6450, 1) = "\x01";
  substr($r, 7350, 5) = "\x01\x01\x01\x01\x01"; print $r' >"$data/knuth.ptn"

for mb in 10 100; do
  f="$data/bench$mb.bib"
  size=$(stat -c %s "$f")
  cat "$f" >/dev/null
  last=$("$bench" "$f" count | cut -d' ' -f1)
  lastk=$("$bench" "$f" count knuth | cut -d' ' -f1)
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

  # The whole program, started on the file and left with Quit.
  shown=$(shown_count "$f" "$last"); shownk=$(shown_count "$f" "$lastk" /p "$data/knuth.ptn")
  out=$(sh "$typed" "$(keys check "GE$(pgdns 10)<screen><esc>GN$shown<enter><screen>Qy")" "$f")
  [[ "$out" == *"(1001 to 1100)"* ]] || echo "bench: the entry list did not reach its eleventh page"
  [[ "$out" == *"═$shown═▲"* ]] || echo "bench: the program did not reach its last entry, $shown"
  start=$(best sh "$typed" "$(keys start "Qy")" "$f")
  pgoto=$(best sh "$typed" "$(keys goto "GN$shown<enter>Qy")" "$f")
  pback=$(best sh "$typed" "$(keys back "GN$shown<enter>BQy")" "$f")
  pgotok=$(best sh "$typed" "$(keys gotok "GN$shownk<enter>Qy")" "$f" /p "$data/knuth.ptn")
  pbackk=$(best sh "$typed" "$(keys backk "GN$shownk<enter>BQy")" "$f" /p "$data/knuth.ptn")
  plist=$(best sh "$typed" "$(keys list "GE$(pgdns 10)<esc>Qy")" "$f")
  echo "the whole program (kiplex-script; its configuration shows $shown entries, $shownk by the pattern):"
  row "start + Quit" "$start"
  row "start + Goto Number last" "$pgoto"
  row "Back from the last (back run - goto run)" "$(minus "${pback%% *}" "${pgoto%% *}") ${pback#* }"
  row "start + Goto Number last, pattern on (/p)" "$pgotok"
  row "Back from the last, pattern on" "$(minus "${pbackk%% *}" "${pgotok%% *}") ${pbackk#* }"
  row "start + Goto Entry? + PgDn ten pages" "$plist"
done

# One Replace of an entry in the middle of the 100 MB file by itself, beside
# a synced copy of the file by dd.
f="$data/bench100.bib"
work="$data/replace100.bib"
cp "$f" "$work"
mid=$(( $("$bench" "$work" count | cut -d' ' -f1) / 2 ))
d=$(best dd if="$work" of="$data/dd100.copy" bs=1M conv=fsync status=none)
rm -f "$data/dd100.copy"
whole=$(best "$bench" "$work" replace "$mid")
rep=$(inproc "$bench" "$work" replace "$mid")
reb=$(inproc "$bench" "$work" rebuild "$mid")
tw=$(inproc "$bench" "$work" twice "$mid")
printf '\n%s: Replace of entry %d by itself\n' "$work" "$mid"
printf '%-40s %9s %8s %10s\n' "operation" "seconds" "vs dd" "peak KiB"
printf '%-40s %9s %8s %10s\n' "dd bs=1M conv=fsync" "${d%% *}" "1.0x" "${d#* }"
printf '%-40s %9s %8s %10s\n' "one Replace, the first: makes the .bak" "$rep" "$(ratio "$rep" "${d%% *}")" "-"
printf '%-40s %9s %8s %10s\n' "one Replace, the .bak made" "$reb" "$(ratio "$reb" "${d%% *}")" "-"
printf '%-40s %9s %8s %10s\n' "the second Replace of a run" "$tw" "$(ratio "$tw" "${d%% *}")" "-"
printf '%-40s %9s %8s %10s\n' "start + Goto + Replace (whole process)" "${whole%% *}" "$(ratio "${whole%% *}" "${d%% *}")" "${whole#* }"
rm -f "$work" "$data/replace100.bak" "$data/kiplex_bench.aux"

# The bytes of the file a one-character edit changes, with keeplayout = yes
# (want: 1) and without (the entry written whole), for entries spread over
# the ~10 MB file.
work="$data/edit10.bib"
cp "$data/bench10.bib" "$work"
count=$("$bench" "$work" count | cut -d' ' -f1)
printf '\n%s: bytes changed by a one-character edit\n' "$work"
printf '%-12s %16s %16s\n' "entry" "keeplayout=yes" "keeplayout=no"
for n in 1 $((count / 3)) $((count / 2)) $((count - 1)); do
  yes=$("$bench" "$work" edit1 "$n" yes 2>/dev/null)
  no=$("$bench" "$work" edit1 "$n" no 2>/dev/null)
  printf '%-12s %16s %16s\n' "$n" "$yes" "$no"
done
rm -f "$work" "$data/edit10.bak" "$data/kiplex_bench.aux"

# The entry index. Seconds measured inside kiplex_bench (best of three), each
# beside grep -c '^@' on the same file in this run; "no index" reads with
# KIPLEX_NO_INDEX=1 as the program did before it.
f="$data/bench100.bib"
last=$("$bench" "$f" count | cut -d' ' -f1)
lastk=$("$bench" "$f" count knuth | cut -d' ' -f1)
g=$(sink="$data/grep.out" best grep -c '^@' "$f"); gt=${g%% *}
pass=$(inproc "$bench" "$f" count)
valid=$(inproc "$bench" "$f" validate)
countcmd=$(inproc "$bench" "$f" countcmd)
back100=$(inproc "$bench" "$f" backs "$last" 100)
back100n=$(KIPLEX_NO_INDEX=1 inproc "$bench" "$f" backs "$last" 100)
walk=$("$bench" "$f" walk "$last"); fwd=${walk% *}; bwd=${walk#* }
backk=$(inproc "$bench" "$f" backs "$lastk" 100 knuth)
kpass=$(inproc "$bench" "$f" count knuth)
kpassn=$(KIPLEX_NO_INDEX=1 inproc "$bench" "$f" count knuth)
over=$(inproc "$bench" "$f" overview "$last")
overn=$(KIPLEX_NO_INDEX=1 inproc "$bench" "$f" overview "$last")
findlap=$(inproc "$bench" "$f" find "qzxwvq")
findlatex=$(inproc "$bench" "$f" find "m{\\\"u}llerqzx")
findcommon=$(inproc "$bench" "$f" find "etaoin")
peak=$(measure "$bench" "$f" backs "$last" 100); peak=${peak#* }
printf '\nthe entry index on %s: %d entries, %d with author containing "knuth"\n' "$f" "$last" "$lastk"
printf '%-44s %9s %10s\n' "operation" "seconds" "vs grep"
printf '%-44s %9s %10s\n' "grep -c '^@'" "$gt" "1.0x"
printf '%-44s %9s %10s\n' "Back x100 from the last entry" "$back100" "$(ratio "$back100" "$gt")"
printf '%-44s %9s %10s\n' "Back x100 from the last entry, no index" "$back100n" "$(ratio "$back100n" "$gt")"
printf '%-44s %9s %10s\n' "walk forward through the file (Next)" "$fwd" "$(ratio "$fwd" "$gt")"
printf '%-44s %9s %10s\n' "walk back through the file (Back)" "$bwd" "$(ratio "$bwd" "$gt")"
printf '%-44s %9s %10s\n' "  walk back / walk forward" "-" "$(ratio "$bwd" "$fwd")"
printf '%-44s %9s %10s\n' "Back under the pattern, one step (ms)" "$(awk -v t="$backk" 'BEGIN{printf "%.3f", t * 10}')" "-"
printf '%-44s %9s %10s\n' "one pass (no pattern)" "$pass" "$(ratio "$pass" "$gt")"
printf '%-44s %9s %10s\n' "Misc > Count (each entry with its fields)" "$countcmd" "$(ratio "$countcmd" "$gt")"
printf '%-44s %9s %10s\n' "Misc > Validate's pass" "$valid" "$(ratio "$valid" "$gt")"
printf '%-44s %9s %10s\n' "  Validate / Count (at most 2x)" "-" "$(ratio "$valid" "$countcmd")"
printf '%-44s %9s %10s\n' "the first pattern pass" "$kpass" "$(ratio "$kpass" "$gt")"
printf '%-44s %9s %10s\n' "the first pattern pass, no index" "$kpassn" "$(ratio "$kpassn" "$gt")"
printf '%-44s %9s %10s\n' "leaving the overview at the last entry" "$over" "$(ratio "$over" "$gt")"
printf '%-44s %9s %10s\n' "  leaving the overview / one pass" "-" "$(ratio "$over" "$pass")"
printf '%-44s %9s %10s\n' "leaving the overview, no index" "$overn" "$(ratio "$overn" "$gt")"
printf '%-44s %9s %10s\n' "peak memory (Back x100 run), KiB" "$peak" "-"
printf '%-44s %9s %10s\n' "Find a text no entry holds (a whole lap)" "$findlap" "$(ratio "$findlap" "$gt")"
printf '%-44s %9s %10s\n' "Find a LaTeX text no entry holds" "$findlatex" "$(ratio "$findlatex" "$gt")"
printf '%-44s %9s %10s\n' "Find common letters no entry holds" "$findcommon" "$(ratio "$findcommon" "$gt")"

# The pattern pass and Find on 10 MB and 100 MB, paired with grep, each
# with its limit (bench/reads.sh).
bash "$src/bench/reads.sh" "$build"

# The writes: Dump All, an order-file dump, Add at End and in the middle,
# and the stat calls of a Dump All, each with its limit (bench/writes.sh).
bash "$src/bench/writes.sh" "$build"
# The round-trip fuzz target's executions a second, with its limit
# (bench/fuzz_speed.sh; needs clang).
bash "$src/bench/fuzz_speed.sh"

# The ~1 GB file: Goto Number to the last entry (the whole process, with the
# start), 100 Backs from there, and the peak memory of that run.
f="$data/bench1024.bib"
size=$(stat -c %s "$f")
last=$("$bench" "$f" count | cut -d' ' -f1)
g=$(sink="$data/grep.out" best grep -c '^@' "$f"); gt=${g%% *}
goto=$(best "$bench" "$f" goto "$last")
back100=$(inproc "$bench" "$f" backs "$last" 100)
peak=$(measure "$bench" "$f" backs "$last" 100); peak=${peak#* }
printf '\n%s: %d bytes, %d entries\n' "$f" "$size" "$last"
printf '%-44s %9s %10s\n' "grep -c '^@'" "$gt" "1.0x"
printf '%-44s %9s %10s\n' "start + Goto Number last" "${goto%% *}" "$(ratio "${goto%% *}" "$gt")"
printf '%-44s %9s %10s\n' "Back x100 from the last entry" "$back100" "$(ratio "$back100" "$gt")"
printf '%-44s %9s %10s\n' "peak memory (Goto last + 100 Backs), KiB" "$peak" "-"
exit 0
