#!/usr/bin/env bash
# The writes on the ~10 MB and ~100 MB bench files, through the whole program
# (kiplex-script typing the keys), each beside its yardstick measured in the
# same run and the limit it is held to: one pass through the file, without a
# pattern and with one (kiplex_bench), beside grep -c; Dump All beside cp of
# the file, as the shipped configuration dumps and with the entries written
# anew (keeplayout = no); an order-file dump of 200 keys spread over the
# file beside that Dump All; one Add at End of File, its backup included,
# beside a synced dd copy; one Add before the middle entry beside the same
# dd; a Find of a text no entry holds (a whole lap) beside grep -c; and the
# stat calls one Dump All makes (with strace, when it is installed). A dump
# syncs its file before it takes its place, and cp does not: Dump All is
# also given beside cp followed by a sync of the copy, which shows how much
# of it is the disk. Prints figures; never fails.
#   bench/writes.sh BUILD_DIR
set -uo pipefail
build="$(cd "${1:-build}" && pwd)"
src="$(cd "$(dirname "$0")/.." && pwd)"
data="$build/bench"
script="$build/kiplex-script"
[ -x "$script" ] || { echo "writes: no $script"; exit 0; }
[ -x "$build/kiplex_bench" ] || { echo "writes: no $build/kiplex_bench (make bench builds it)"; exit 0; }

# Seconds (wall clock) of the best of three runs of a command, each after a
# set-up that is not timed:   best_of SETUP COMMAND... A set-up that removes
# the output of the run before syncs the file system after it (settled), so
# that no timed run pays for freeing the blocks of an earlier one.
best_of() {
  local setup="$1" best="" t0 t1 t
  shift
  for _ in 1 2 3; do
    eval "$setup"
    t0=$(date +%s%N)
    "$@" >/dev/null 2>&1
    t1=$(date +%s%N)
    t=$(awk -v ns=$((t1 - t0)) 'BEGIN{printf "%.3f", ns / 1e9}')
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN{exit !(a<b)}'; then best=$t; fi
  done
  echo "$best"
}
settled() { sync -f "$data" 2>/dev/null || sync; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{ if (b > 0) printf "%.2fx", a / b; else print "-" }'; }
row() { printf '%-46s %9s %9s %8s\n' "$1" "$2" "$3" "$4"; }
typed() {
  local keys="$1"
  shift
  "$script" "$@" <"$keys"
}
keys() { printf '%s' "$2" >"$data/$1.keys"; echo "$data/$1.keys"; }

# Add's configuration: the shipped one, one entry an Add and only the
# required fields asked for.
sed -e 's/^addmultiple = .*/addmultiple = no/' -e 's/^editfields = .*/editfields = required/' \
  "$src/cfg/kiplex.cfg" >"$data/add.cfg"
entry="zzbenchnew<enter>DAnn<enter>Fresh<enter>J<enter>1999<enter>SQy"
# The shipped configuration with the entries written anew, not as read.
sed -e 's/^keeplayout = .*/keeplayout = no/' "$src/cfg/kiplex.cfg" >"$data/rewrite.cfg"

for mb in 10 100; do
  f="$data/bench$mb.bib"
  [ -s "$f" ] || continue
  size=$(stat -c %s "$f")
  out="$data/dump$mb.out" work="$data/work$mb.bib"
  cat "$f" >/dev/null
  # 200 keys of entries spread over the file, in an order of their own.
  grep -io '^@\(article\|book\|inproceedings\|incollection\|misc\){[^,]*' "$f" | sed 's/^[^{]*{//' >"$data/keys$mb.txt"
  n=$(wc -l <"$data/keys$mb.txt")
  awk -v step=$((n / 200 > 0 ? n / 200 : 1)) 'NR % step == 0' "$data/keys$mb.txt" | head -200 |
    awk '{print (NR * 7919) % 200, $0}' | sort -n | cut -d' ' -f2- >"$data/order$mb.txt"

  grept=$(best_of "" sh -c "grep -c '^@' '$f' >'$data/grep.out'")
  pass=$(best_of "" "$build/kiplex_bench" "$f" count)
  ppass=$(best_of "" "$build/kiplex_bench" "$f" count knuth)
  cpt=$(best_of "rm -f '$data/cp.out'; settled" cp "$f" "$data/cp.out")
  cpsync=$(best_of "rm -f '$data/cp.out'; settled" sh -c "cp '$f' '$data/cp.out' && sync '$data/cp.out'")
  findt=$(best_of "" typed "$(keys find "/qzxwvq<enter><enter>Qy")" "$f")
  dump=$(best_of "rm -f '$out'; settled" typed "$(keys dumpall "DAY<enter>Qy")" "$f" /d "$out")
  dumpnew=$(best_of "rm -f '$out'; settled" typed "$data/dumpall.keys" /c "$data/rewrite.cfg" "$f" /d "$out")
  order=$(best_of "rm -f '$out'; settled" typed "$(keys order "DO$data/order$mb.txt<enter><enter>Qy")" "$f" /d "$out")
  dumped=$(grep -c '^@' "$out")
  ddt=$(best_of "rm -f '$data/dd.out'; settled" dd if="$f" of="$data/dd.out" bs=1M conv=fsync status=none)
  cp "$f" "$work"
  addend=$(best_of "truncate -s $size '$work'; rm -f '${work%.bib}.bak'; settled" \
    typed "$(keys addend "AE$entry")" /c "$data/add.cfg" "$work")
  tail -c 100 "$work" | grep -q zzbenchnew || echo "writes: Add at End did not append the entry"
  mid=$(( $("$build/kiplex_bench" "$f" count | cut -d' ' -f1) / 2 ))
  addmid=$(best_of "cp '$f' '$work'; rm -f '${work%.bib}.bak'; settled" \
    typed "$(keys addmid "AN$mid<enter>$entry")" /c "$data/add.cfg" "$work")
  cmp -s "$f" "$work" && echo "writes: Add in the middle left the file as it was"

  printf '\nwrites on %s: %d bytes\n' "$f" "$size"
  row "operation" "seconds" "ratio" "limit"
  row "grep -c '^@'" "$grept" "1.00x" "-"
  row "one pass, no pattern (vs grep)" "$pass" "$(ratio "$pass" "$grept")" "-"
  row "one pass, author contains \"knuth\" (vs grep)" "$ppass" "$(ratio "$ppass" "$grept")" "2x"
  row "cp of the file" "$cpt" "1.00x" "-"
  row "cp and a sync of the copy" "$cpsync" "$(ratio "$cpsync" "$cpt")" "-"
  row "Dump All (vs cp)" "$dump" "$(ratio "$dump" "$cpt")" "5x"
  row "Dump All (vs cp and a sync of the copy)" "$dump" "$(ratio "$dump" "$cpsync")" "-"
  row "Dump All, keeplayout = no (vs cp)" "$dumpnew" "$(ratio "$dumpnew" "$cpt")" "-"
  row "Dump by an order file of $dumped keys (vs Dump All)" "$order" "$(ratio "$order" "$dump")" "2x"
  row "dd bs=1M conv=fsync" "$ddt" "1.00x" "-"
  row "Add at End of File, backup made (vs dd)" "$addend" "$(ratio "$addend" "$ddt")" "1.5x"
  row "Add before entry $mid, backup made (vs dd)" "$addmid" "$(ratio "$addmid" "$ddt")" "-"
  row "Find a text no entry holds (vs grep)" "$findt" "$(ratio "$findt" "$grept")" "3x"
  if command -v strace >/dev/null; then
    rm -f "$out"
    strace -f -c -o "$data/strace.out" -e trace=stat,lstat,fstat,newfstatat,statx \
      "$script" "$f" /d "$out" <"$data/dumpall.keys" >/dev/null 2>&1
    calls=$(awk '$NF ~ /^(stat|lstat|fstat|newfstatat|statx)$/ {n += $4} END {print n + 0}' "$data/strace.out")
    entries=$(grep -c '^@' "$out")
    row "stat calls of a Dump All ($entries entries)" "$calls" "-" "100"
  else
    row "stat calls of a Dump All" "no strace" "-" "100"
  fi
  rm -f "$out" "$work" "${work%.bib}.bak" "$data/cp.out" "$data/dd.out" "$data/grep.out" "$data/keys$mb.txt"
done
exit 0
