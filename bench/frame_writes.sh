#!/usr/bin/env bash
# Writes and bytes the real terminal gets per Next: kiplex runs in tmux under
# strace on the sample bibliography, Next is pressed 20 times (each waited
# for on the screen), and the writes to the terminal are counted, beside
# the writes the terminal library makes into the frame pipe.
#   bench/frame_writes.sh BUILD_DIR
set -uo pipefail
build="$(cd "${1:-build}" && pwd)"
src="$(cd "$(dirname "$0")/.." && pwd)"
command -v strace >/dev/null && command -v tmux >/dev/null || { echo "frame writes: needs strace and tmux"; exit 0; }
work="$(mktemp -d "${TMPDIR:-/tmp}/kiplex-frames.XXXXXX")"
sock="kiplex-frames-$$"
trap 'tmux -L "$sock" kill-server 2>/dev/null; rm -rf "$work"' EXIT
cp "$src/examples/sample.bib" "$work/"
tmux -L "$sock" -f /dev/null new-session -d -s f -x 80 -y 25 \
  "cd '$work' && TERM=xterm-256color strace -y -o '$work/trace' -e trace=write '$build/kiplex' sample.bib"
pane() { tmux -L "$sock" capture-pane -p -t f; }
wait_for() { for _ in $(seq 200); do pane | grep -qF -- "$1" && return 0; sleep 0.05; done; return 1; }
count() {  # writes and bytes to the terminal, and writes into the pipe
  awk '/^write\([0-9]+<\/dev\/(tty|pts)/ { n++; b += $NF } /^write\([0-9]+<pipe:/ { p++ }
       END { printf "%d %d %d\n", n, b, p }' "$work/trace"
}
wait_for "Quit" || { echo "frame writes: the program did not start"; exit 0; }
sleep 0.3
read -r n0 b0 p0 < <(count)
nexts=20
for i in $(seq "$nexts"); do
  tmux -L "$sock" send-keys -t f N
  wait_for "═$(( (i - 1) % 42 + 1 ))═▲" || break
done
sleep 0.3
read -r n1 b1 p1 < <(count)
awk -v n=$((n1 - n0)) -v b=$((b1 - b0)) -v p=$((p1 - p0)) -v k="$nexts" 'BEGIN {
  printf "%-44s %9s %9s\n", "frames (Next on the sample)", "per Next", "total"
  printf "%-44s %9.1f %9d\n", "writes to the terminal", n / k, n
  printf "%-44s %9.0f %9d\n", "bytes to the terminal", b / k, b
  printf "%-44s %9.1f %9d\n", "writes of the terminal library (gathered)", p / k, p }'
exit 0
