#!/usr/bin/env bash
# A click on an ant ends the program with status 0 within a second and leaves
# no window behind: an instant click on an ant's body, then clicks as a
# person makes them, the button held for 150 ms on a foot while the ants walk
# on, each on a fresh program.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init exit_click
desktop_start 1280x720 "$E2E_OUT"

click_ends() {
  local what=$1 start at
  shift
  pelto_start "$E2E_OUT"
  count_ants 10
  start=$(date +%s%N)
  at=$("$PELTO_PROBE" press "$WIN" 1 "$@") || fail "$what: found no ant pixel to click"
  wait_for 5 "pelto to end after $what at $at" test -e "$E2E_OUT/pelto.rc"
  expect_clean_exit "$what ($at)" "$start"
}

click_ends "an instant click on an ant" --click
for run in 1 2 3 4 5; do
  click_ends "a 150 ms click on a foot, run $run" --leg --hold 150
done
