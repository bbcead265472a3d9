#!/bin/sh
# Without a desktop to show windows on (Wine with no X display) the program
# says so in one line on stderr and ends with status 1, as on Linux.
#   no_desktop.sh PELTO.EXE
set -u
err=$(mktemp)
trap 'rm -f "$err"' EXIT
status=0
env -u DISPLAY -u WAYLAND_DISPLAY WINEDEBUG=-all timeout 120 wine "$1" >/dev/null 2>"$err" || status=$?
if [ "$status" -ne 1 ] || [ "$(wc -l <"$err")" -ne 1 ] || ! grep -q '^pelto: ' "$err"; then
  echo "without a display: status $status, and on stderr:"
  cat "$err"
  exit 1
fi
echo "without a display: status 1 and $(cat "$err")"
