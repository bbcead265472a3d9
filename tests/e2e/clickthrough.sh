#!/usr/bin/env bash
# A click one pixel beside an ant reaches the window underneath, and the
# program keeps running; a right click there opens no menu.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init clickthrough
desktop_start 1280x720 "$E2E_OUT"
pelto_start "$E2E_OUT"

# An ordinary window under the ants' strip that reports the presses it gets.
catch_start() {
  rm -f "$E2E_OUT/catch.out"
  "$PELTO_PROBE" catch 0 $((WORK_H - 120)) "$SCREEN_W" 120 --ms 20000 >"$E2E_OUT/catch.out" &
  CATCHER=$!
  E2E_PIDS+=($CATCHER)
  wait_for 10 "the window underneath to appear" grep -q ready "$E2E_OUT/catch.out"
  read -r _ _ CX CY CW CH <"$E2E_OUT/catch.out"
}

for button in 1 3; do
  catch_start
  at=$("$PELTO_PROBE" press "$WIN" "$button" --click --beside --within "$CX,$CY,$CW,$CH") ||
    fail "found no pixel beside an ant inside the window underneath"
  wait_for 5 "the press at $at to reach the window underneath" grep -q press "$E2E_OUT/catch.out"
  got=$(grep press "$E2E_OUT/catch.out")
  [[ $got == "press $at $button" ]] || fail "the window underneath got '$got', expected 'press $at $button'"
  ok "button $button one pixel beside an ant ($at) reaches the window underneath"
  wait "$CATCHER" || true
  sleep 0.3
  menu_closed || fail "a right click beside an ant opened the menu"
  pelto_running || fail "pelto ended after a click beside an ant"
  [[ -n $("$PELTO_PROBE" find --class pelto --name Form1) ]] || fail "the ants' window is gone after a click beside an ant"
done
ok "pelto keeps running, no menu opened"
count_ants 10
((ANTS_SEEN == 10)) || fail "ten ants expected, saw at most $ANTS_SEEN"
ok "still ten ants"
