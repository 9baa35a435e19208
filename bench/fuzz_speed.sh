#!/usr/bin/env bash
# Executions a second of the round-trip fuzz target (fuzz/bib_round_trip.cpp:
# a file system in memory, the sanitizers of make fuzz), beside its limit of
# at least 1,000: from the seeds alone, and from the corpus the fuzzer has
# learnt (FUZZ_BUILD/fuzz-corpus, kept by make fuzz) when there is one,
# which is only read. The fuzz build is FUZZ_BUILD (build-fuzz), as for make
# fuzz. Without clang the row says so and is skipped. The machine's load is
# printed beside. Prints figures; never fails.
#   bench/fuzz_speed.sh [SECONDS]
set -uo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
cd "$src"
seconds="${1:-20}"
build="${FUZZ_BUILD:-build-fuzz}"
row() { printf '%-46s %9s %9s\n' "$1" "${2%% *}" "$3${2#"${2%% *}"}"; }
echo
row "fuzz round trip (${seconds}s each)" "exec/s" "limit"
cxx="${FUZZ_CXX:-}"
if [ -z "$cxx" ]; then
  for c in clang++-14 clang++; do command -v "$c" >/dev/null && { cxx="$c"; break; }; done
fi
if [ -z "$cxx" ]; then
  row "  skipped: clang++ is needed" "-" ">= 1000"
  exit 0
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DKIPLEX_FUZZ=ON -DCMAKE_CXX_COMPILER="$cxx" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || { row "  skipped: the fuzz build failed" "-" ">= 1000"; exit 0; }
fi
cmake --build "$build" -j "${JOBS:-4}" --target fuzz_bib_round_trip >/dev/null ||
  { row "  skipped: the fuzz build failed" "-" ">= 1000"; exit 0; }
target="$build/fuzz/fuzz_bib_round_trip"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/seeds"
cp examples/*.bib fuzz/seeds/bib/*.bib "$work/seeds/"

# Executions a second of one run from the given directories; what it
# learns, and what it finds, go to directories of its own, thrown away. A
# finding ends the run early, so its figure is marked: make fuzz keeps it.
speed() {
  local out
  out="$(mktemp -d "$work/out.XXXXXX")"
  "$target" -max_total_time="$seconds" -max_len=65536 -timeout=20 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$out/" "$out" "$@" 2>"$work/log" >/dev/null
  local found=""
  grep -qaE '^==[0-9]+== ?ERROR|round trip broken' "$work/log" && found=" (a finding stopped it)"
  echo "$(awk '/^stat::average_exec_per_sec/ {print $2}' "$work/log")$found"
}
load() { cut -d' ' -f1-3 /proc/loadavg; }
row "  from the seeds alone" "$(speed "$work/seeds")" ">= 1000"
learnt="$build/fuzz-corpus/bib_round_trip"
if [ -n "$(ls -A "$learnt" 2>/dev/null)" ]; then
  row "  from the learnt corpus ($(ls "$learnt" | wc -l) inputs)" "$(speed "$learnt")" ">= 1000"
else
  row "  from the learnt corpus: none (make fuzz keeps one)" "-" ">= 1000"
fi
echo "  load average while measured: $(load) on $(nproc) cores"
exit 0
