#!/usr/bin/env bash
# "終了" ends the program with status 0 within a second and leaves no window
# behind.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init exit_menu
desktop_start 1280x720 "$E2E_OUT"
pelto_start "$E2E_OUT"
menu_open
ok "the menu is open"
start=$(date +%s%N)
xdotool key Up Return  # the last entry: 終了
wait_for 5 "pelto to end after 終了" test -e "$E2E_OUT/pelto.rc"
expect_clean_exit "終了" "$start"
