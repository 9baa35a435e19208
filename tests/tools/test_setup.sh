# make on a machine that lacks what it needs: PATH holds only make, bash and
# env, plus the stand-ins a case names (cmake, g++, sudo); `id` tells the
# user id of the case, apt-get and sudo are stand-ins that write down how
# they were called. The checkout's make stops before cmake with the one line
# that installs what is missing, or runs apt-get when it may.
set -u
checkout="$1"
fail() { echo "FAIL: $*" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A PATH directory for one case: uid, then the stand-ins it has.
machine() {
  local bin="$work/bin" tool
  rm -rf "$bin" "$work/log"
  mkdir -p "$bin"
  touch "$work/log"
  for tool in make bash env; do ln -s "$(command -v "$tool")" "$bin/$tool"; done
  printf '#!/bin/bash\necho %s\n' "$1" >"$bin/id"
  printf '#!/bin/bash\necho "apt-get $*" >>%q\n' "$work/log" >"$bin/apt-get"
  shift
  for tool in "$@"; do
    case "$tool" in
      sudo) printf '#!/bin/bash\necho sudo >>%q\nexec "$@"\n' "$work/log" >"$bin/sudo" ;;
      *) printf '#!/bin/bash\necho "%s $*" >>%q\nexit 1\n' "$tool" "$work/log" >"$bin/$tool" ;;
    esac
  done
  chmod +x "$bin"/*
}

# make TARGET with the given KIPLEX_SETUP ("" for none; "tty:ANSWER" for
# none, on a terminal where ANSWER is typed); sets $err and $rc.
run_make() {
  local target="$1" mode="$2"
  rm -rf "$work/build"
  local command=(env -i HOME="$work" PATH="$work/bin")
  [ -z "$mode" ] || [[ "$mode" == tty:* ]] || command+=(KIPLEX_SETUP="$mode")
  command+=(make -s -C "$checkout" "$target" BUILD="$work/build" JOBS=1)
  if [[ "$mode" == tty:* ]]; then
    printf '%s\n' "${mode#tty:}" | script -qec "$(printf '%q ' "${command[@]}")" /dev/null >"$work/tty"
    rc=${PIPESTATUS[1]}
    err="$(tr -d '\r' <"$work/tty")"
  else
    err="$("${command[@]}" 2>&1 </dev/null >/dev/null)"
    rc=$?
  fi
}

# Case: uid|KIPLEX_SETUP|target|stand-ins|the last line make prints (a
# regular expression; "" for none)|the calls written down ("\n" between).
apt='apt-get update\napt-get install -y --no-install-recommends'
cases=(
  "1000||run||    (sudo apt-get update && )?sudo apt-get install -y cmake g\+\+|"
  "1000||test|cmake g++|    (sudo apt-get update && )?sudo apt-get install -y tmux|"
  "1000||run|sudo|    (sudo apt-get update && )?sudo apt-get install -y cmake g\+\+|"
  "1000|tty:n|run|sudo|    (sudo apt-get update && )?sudo apt-get install -y cmake g\+\+|"
  "1000|tty:y|run|sudo|.*Still missing after apt-get: cmake g\+\+|sudo\napt-get update\nsudo\napt-get install -y --no-install-recommends cmake g++"
  "1000|no|run|sudo|    (sudo apt-get update && )?sudo apt-get install -y cmake g\+\+|"
  "1000|yes|deb|cmake g++ sudo|Still missing after apt-get: dpkg-dev file|sudo\napt-get update\nsudo\napt-get install -y --no-install-recommends dpkg-dev file"
  "0|no|install||    (apt-get update && )?apt-get install -y cmake g\+\+|"
  "0||run||Still missing after apt-get: cmake g\+\+|$apt cmake g++"
  "0||test|cmake|Still missing after apt-get: g\+\+ tmux|$apt g++ tmux"
  "1000||run|cmake g++||cmake -S . -B $work/build -DCMAKE_INSTALL_PREFIX=/usr/local -DKIPLEX_WERROR=OFF"
)
for c in "${cases[@]}"; do
  IFS='|' read -r uid mode target tools last calls <<<"$c"
  # shellcheck disable=SC2086
  machine "$uid" $tools
  run_make "$target" "$mode"
  [ "$rc" != 0 ] || fail "$c: make succeeded"
  if [ -n "$last" ]; then
    printf '%s\n' "$err" | grep -v '^make' | tail -n 1 | grep -qxE -- "$last" ||
      fail "$c: last line is not '$last' in: $err"
  fi
  [ "$(cat "$work/log")" = "$(printf '%b' "$calls")" ] ||
    fail "$c: calls were '$(cat "$work/log")', not '$calls'"
  [[ "$mode" != tty:* ]] || [[ "$err" == *"This machine lacks cmake g++. Install with sudo apt-get? [y/N] "* ]] ||
    fail "$c: no question in: $err"
  [ -n "$last" ] || [ -z "$err" ] || [ "$(printf '%s\n' "$err" | grep -vc '^make')" = 0 ] ||
    fail "$c: the check was not silent: $err"
done
echo "ok"
