#!/usr/bin/env bash
# Without a usable display the program says so in one line and ends with
# status 1: no DISPLAY, a display nobody serves, a name that is no display,
# and a screen of 8-bit colour, which the program cannot paint on.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init no_display

# runs_refused WHAT DISPLAY_VALUE|-: one line "pelto: cannot open display …"
# on stderr, nothing on stdout, status 1, well within the limit.
runs_refused() {
  local what=$1 value=$2 rc=0
  local env_args=(-u QT_QPA_PLATFORM -u WAYLAND_DISPLAY)
  if [[ $value == - ]]; then env_args+=(-u DISPLAY); else env_args+=("DISPLAY=$value"); fi
  env "${env_args[@]}" timeout 10 "$PELTO" >"$E2E_OUT/out.txt" 2>"$E2E_OUT/err.txt" || rc=$?
  ((rc == 1)) || fail "$what: status $rc, not 1 (stderr: $(head -c 300 "$E2E_OUT/err.txt"))"
  [[ ! -s $E2E_OUT/out.txt ]] || fail "$what: wrote to stdout: $(head -c 300 "$E2E_OUT/out.txt")"
  (($(wc -l <"$E2E_OUT/err.txt") == 1)) || fail "$what: not one line on stderr: $(head -c 300 "$E2E_OUT/err.txt")"
  grep -q '^pelto: cannot open display ' "$E2E_OUT/err.txt" || fail "$what: stderr says $(cat "$E2E_OUT/err.txt")"
  ok "$what: status 1, $(cat "$E2E_OUT/err.txt")"
}

runs_refused "no DISPLAY" -
# A display number no server listens on: past the highest one in use.
free=$(($(ls /tmp/.X11-unix 2>/dev/null | sed -n 's/^X\([0-9]*\)$/\1/p' | sort -n | tail -n 1) + 100))
runs_refused "DISPLAY=:$free, no server" ":$free"
runs_refused "DISPLAY that names no display" "no-such-display"

# An 8-bit screen: started by hand, since desktop_start makes a 24-bit one.
fifo=$E2E_OUT/displayfd
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 640x480x8 -nolisten tcp -noreset 3>"$fifo" >"$E2E_OUT/xvfb8.log" 2>&1 &
E2E_PIDS+=($!)
read -r -t 20 n <"$fifo" || fail "Xvfb at depth 8 did not start"
runs_refused "an 8-bit screen" ":$n"
