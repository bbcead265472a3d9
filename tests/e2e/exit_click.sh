#!/usr/bin/env bash
# A left click on an ant ends the program with status 0 within a second and
# leaves no window behind.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init exit_click
desktop_start 1280x720 "$E2E_OUT"
pelto_start "$E2E_OUT"
count_ants 10
start=$(date +%s%N)
at=$("$PELTO_PROBE" press "$WIN" 1 --click) || fail "found no ant pixel to click"
wait_for 5 "pelto to end after a click on an ant at $at" test -e "$E2E_OUT/pelto.rc"
expect_clean_exit "a click on an ant ($at)" "$start"
