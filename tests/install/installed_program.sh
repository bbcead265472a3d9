#!/usr/bin/env bash
# The program as the Debian package installed it, started on a virtual
# desktop: its window with ten sound ants, the menu, and "終了" ending it
# with status 0. PELTO names the installed program, PELTO_PROBE the probe.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"
e2e_init installed_program
desktop_start 1280x720 "$E2E_OUT"
pelto_start "$E2E_OUT"
ok "the installed $PELTO shows its window"
count_ants 10
((ANTS_SEEN == 10)) || fail "saw $ANTS_SEEN ants, not ten"
ok "ten ants, only their black pixels, on the ground line"
menu_open
start=$(date +%s%N)
xdotool key Up Return  # the last entry: 終了
wait_for 5 "pelto to end after 終了" test -e "$E2E_OUT/pelto.rc"
expect_clean_exit "終了" "$start"
