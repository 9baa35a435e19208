#!/usr/bin/env bash
# Builds the benchmark files from the corpus: copies of every corpus file one
# after the other, each entry's key made unique per copy, until the file
# comes nearest the size asked for.   build_data.sh CORPUS_DIR OUT SIZE_MB
set -euo pipefail
corpus="$1" out="$2" mb="$3"
mapfile -t files < <(find "$corpus" -name '*.bib' -type f | sort)
[ ${#files[@]} -gt 0 ] || { echo "no corpus files in $corpus" >&2; exit 1; }
: >"$out.tmp"
one=$(cat "${files[@]}" | wc -c)
copy=0
while [ $(( $(stat -c %s "$out.tmp") + one / 2 )) -lt $((mb * 1024 * 1024)) ]; do
  copy=$((copy + 1))
  cat "${files[@]}" | sed -E "s/^([[:space:]]*@[A-Za-z]+[[:space:]]*[{(][[:space:]]*)([^,[:space:]]+)[[:space:]]*,/\1c${copy}-\2,/" >>"$out.tmp"
done
mv "$out.tmp" "$out"
