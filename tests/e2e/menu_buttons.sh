#!/usr/bin/env bash
# Only the left button chooses a popup menu entry: a right press on an ant,
# dragged with the button held over "終了" and released there, chooses
# nothing, and neither does a right click on it; a left click on it ends the
# program with status 0.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init menu_buttons
desktop_start 1280x720 "$E2E_OUT"
pelto_start "$E2E_OUT"
count_ants 10

# The right press stays down while the menu opens under it.
at=
for _ in 1 2 3 4 5; do
  at=$("$PELTO_PROBE" press "$WIN" 3 --keep) && break
  sleep 0.2
done
[[ -n $at && $at != none ]] || fail "found no ant pixel to press"
wait_for 5 "a right press on an ant at $at to open the menu" popups_at_least 1
POPUP=$("$PELTO_PROBE" popups | head -n 1)
read -r _ mx my mw mh <<<"$POPUP"
# "終了" is the last entry, at the bottom of the menu.
ex=$((mx + mw / 2)) ey=$((my + mh - 10))

still_open() {
  local what=$1
  sleep 0.5
  pelto_running || fail "$what ended the program (status $(cat "$E2E_OUT/pelto.rc" 2>/dev/null))"
  [[ -n $("$PELTO_PROBE" popups) ]] || fail "$what closed the menu"
  ok "$what chooses nothing: the menu stays open, pelto runs on"
}

xdotool mousemove "$ex" "$ey"
sleep 0.2
xdotool mouseup 3
still_open "a right press dragged over 終了 and released there"
xdotool click 3
still_open "a right click on 終了"

start=$(date +%s%N)
xdotool click 1
wait_for 5 "a left click on 終了 to end pelto" test -e "$E2E_OUT/pelto.rc"
expect_clean_exit "a left click on 終了" "$start"
