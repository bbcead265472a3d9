#!/usr/bin/env bash
# SIGTERM, SIGINT and SIGHUP end the program as the session's end does:
# status 0 within a second, no window left; also while its menu is open.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init signals
desktop_start 1280x720 "$E2E_OUT"

for sig in TERM INT HUP; do
  pelto_start "$E2E_OUT"
  start=$(date +%s%N)
  kill -s "$sig" "$PELTO_PID"
  wait_for 5 "pelto to end on SIG$sig" test -e "$E2E_OUT/pelto.rc"
  expect_clean_exit "SIG$sig" "$start"
done

pelto_start "$E2E_OUT"
menu_open
start=$(date +%s%N)
kill -s TERM "$PELTO_PID"
wait_for 5 "pelto to end on SIGTERM with its menu open" test -e "$E2E_OUT/pelto.rc"
expect_clean_exit "SIGTERM with the menu open" "$start"
