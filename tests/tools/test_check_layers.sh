# tools/check-layers against copies of the tree: the checkout's own passes and
# fails once a wrong include is added; a small tree of its own shows the rules
# of the list (single headers, two-way pairs, names that do not exist).
set -u
tool="$1"
checkout="$2"
fail() { echo "FAIL: $*" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Runs the tool on a tree; sets $out and $rc.
run() { out="$(bash "$tool" "$1" 2>&1)"; rc=$?; }
expect_pass() { run "$1"; [ "$rc" = 0 ] || fail "$2: exit $rc on a clean tree: $out"; }
expect_fault() {
  run "$1"
  [ "$rc" = 1 ] || fail "$3: exit $rc, not 1: $out"
  printf '%s\n' "$out" | grep -qF -- "$2" || fail "$3: no '$2' in: $out"
}

# The checkout, copied: clean, then host (the bottom) including core.
mkdir -p "$work/copy/tools"
cp -r "$checkout/src" "$work/copy/"
cp "$checkout/tools/layers.txt" "$work/copy/tools/"
expect_pass "$work/copy" "checkout"
target="$(ls "$work/copy/src/host/"*.cpp | head -n 1)"
name="src/host/$(basename "$target")"
line=$(($(wc -l <"$target") + 1))
echo '#include "core/app.h"' >>"$target"
expect_fault "$work/copy" "$name:$line: #include \"core/app.h\"" "wrong include in the checkout"

# A tree of its own: top over mid over low, with mid reaching up to one header.
tree="$work/tree"
mkdir -p "$tree/tools" "$tree/src/top" "$tree/src/mid" "$tree/src/low"
touch "$tree/src/top/a.h" "$tree/src/top/b.h" "$tree/src/low/c.h"
printf '#include "low/c.h"\n#include "mid/own.h"\n' >"$tree/src/mid/own.h"
printf '#include "mid/own.h"\n#include "top/a.h"\n' >"$tree/src/mid/m.cpp"
printf '#include "mid/own.h"\n#include "low/c.h"\n#include "other.h"\n' >"$tree/src/top/t.cpp"
printf '#include "top/a.h"\n' >"$tree/src/main.cpp"
cat >"$tree/tools/layers.txt" <<'EOF'
# the arrows
main.cpp: top
top: mid low   # comment after the arrows
mid: low top/a.h

low:
EOF
expect_pass "$tree" "own tree"
run "$tree"
printf '%s\n' "$out" | grep -qF "note: mid includes top/a.h back against top -> mid" ||
  fail "the header back up is not shown: $out"

# The one header allows that header only.
echo '#include "top/b.h"' >>"$tree/src/mid/m.cpp"
expect_fault "$tree" 'src/mid/m.cpp:3: #include "top/b.h": mid -> top is not in tools/layers.txt' \
  "second header of a folder allowed through one"
sed -i '$d' "$tree/src/mid/m.cpp"
# A folder without arrows, and a file directly in src/.
echo '#include "mid/own.h"' >>"$tree/src/low/l.cpp"
expect_fault "$tree" 'src/low/l.cpp:1: #include "mid/own.h": low -> mid' "low reaching up"
rm "$tree/src/low/l.cpp"
echo '#include "low/c.h"' >>"$tree/src/main.cpp"
expect_fault "$tree" 'src/main.cpp:2: #include "low/c.h": main.cpp -> low' "main.cpp"
sed -i '$d' "$tree/src/main.cpp"
expect_pass "$tree" "own tree restored"

# The list itself: a two-way pair, and names that are not in src/.
cp "$tree/tools/layers.txt" "$work/layers.txt"
sed -i 's/^low:$/low: top/' "$tree/tools/layers.txt"
expect_fault "$tree" "tools/layers.txt:6: low and top include each other (tools/layers.txt:3)" "two-way pair"
for bad in "mid: low tpo" "mid: low top/z.h" "lwo: top" "top: low" "nothing here"; do
  cp "$work/layers.txt" "$tree/tools/layers.txt"
  echo "$bad" >>"$tree/tools/layers.txt"
  run "$tree"
  [ "$rc" = 1 ] || fail "list line '$bad' accepted: $out"
done
echo "check-layers: all cases pass"
