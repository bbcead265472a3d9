#!/usr/bin/env bash
# Every way the window system cannot start ends the program with exactly one
# line on stderr, "pelto: cannot open display …" or "pelto: cannot start: …"
# naming the platform, nothing on stdout and status 1: no line of libxcb's
# or Qt's before it, no abort.
set -euo pipefail
: "${PELTO:?PELTO must name the pelto binary}"
dir=$(mktemp -d)
xvfb=
cleanup() {
  [[ -z $xvfb ]] || { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null || true; }
  rm -rf "$dir"
}
trap cleanup EXIT
failed=0

# An X server that lets in only those who hold its cookie, and a client
# that holds none.
xauth -q -f "$dir/server.auth" add :0 . "$(mcookie)" 2>/dev/null
: >"$dir/no-cookie"
mkfifo "$dir/displayfd"
Xvfb -displayfd 3 -auth "$dir/server.auth" -screen 0 320x240x24 -nolisten tcp -noreset \
  3>"$dir/displayfd" >"$dir/xvfb.log" 2>&1 &
xvfb=$!
read -r -t 20 n <"$dir/displayfd" || { echo "FAIL: Xvfb did not start: $(cat "$dir/xvfb.log")"; exit 1; }
mkdir -m 700 "$dir/runtime"

# row WHAT PATTERN [NAME=VALUE...]: the program started with the
# assignments on an environment without DISPLAY, WAYLAND_DISPLAY and
# QT_QPA_PLATFORM; its one line must match PATTERN (a bash glob).
row() {
  local what=$1 pattern=$2 rc=0
  shift 2
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XAUTHORITY HOME="$dir" \
    XDG_RUNTIME_DIR="$dir/runtime" "$@" timeout 10 "$PELTO" >"$dir/out" 2>"$dir/err" || rc=$?
  local err
  err=$(cat "$dir/err")
  if [[ $rc == 1 && ! -s $dir/out && $(wc -l <"$dir/err") == 1 && $err == $pattern ]]; then
    printf 'ok:   %s: %s\n' "$what" "$err"
  else
    printf 'FAIL: %s: status %s, wanted 1 and one line like "%s"\n  stdout: %s\n  stderr: %s\n' \
      "$what" "$rc" "$pattern" "$(head -c 300 "$dir/out")" "$(head -c 600 "$dir/err")"
    failed=1
  fi
}

row "no DISPLAY" "pelto: cannot open display *"
row "a name that is no display" "pelto: cannot open display no-such-display*" DISPLAY=no-such-display
row "the X server refuses authorisation" "pelto: cannot open display :$n *" \
  DISPLAY=":$n" XAUTHORITY="$dir/no-cookie"
row "QT_QPA_PLATFORM=xcb and no DISPLAY" "pelto: cannot open display *" QT_QPA_PLATFORM=xcb
row "QT_QPA_PLATFORM=wayland and no compositor" 'pelto: cannot start: *"wayland"*' \
  QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=wayland-none
row "QT_QPA_PLATFORM=nonsense" 'pelto: cannot start: *"nonsense"*' QT_QPA_PLATFORM=nonsense
row "WAYLAND_DISPLAY without a compositor and no DISPLAY" 'pelto: cannot start: *"wayland-none"*' \
  WAYLAND_DISPLAY=wayland-none

((failed == 0)) && echo "cli start failures: passed"
exit "$failed"
