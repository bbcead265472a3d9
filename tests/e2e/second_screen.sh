#!/usr/bin/env bash
# On the second screen of a two-screen X server (DISPLAY=:N.1) the program
# asks that screen about its root, its work area and its compositor: the
# window as wide as that screen and as high as its work area, the ants on
# the work area's last row, above a window opened later there (also after
# another client unmapped and mapped the ants' window), and under a
# compositor of that screen a window with alpha.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init second_screen
E2E_SECOND_SCREEN=1 desktop_start 1024x768 "$E2E_OUT"
[[ $DISPLAY == *.1 ]] || fail "control failed: DISPLAY is $DISPLAY"
pelto_start "$E2E_OUT"

wait_for 5 "the window at 0 0 $SCREEN_W $WORK_H (now $(window_geometry "$WIN"))" window_at "$WIN" "0 0 $SCREEN_W $WORK_H"
ok "on $DISPLAY the window is 0 0 ${SCREEN_W}x${WORK_H}: that screen's width and work area"
count_ants 10
((ANTS_SEEN > 0)) || fail "no ant to be seen on the second screen"
ok "${ANTS_SEEN} ants, sound, on the work area's last row"

"$PELTO_PROBE" catch 0 100 "$SCREEN_W" 200 --ms 60000 >"$E2E_OUT/catch.out" &
E2E_PIDS+=($!)
wait_for 10 "a window of the user to appear" grep -q ready "$E2E_OUT/catch.out"
read -r _ other _ <"$E2E_OUT/catch.out"
on_top() { stacks_above "$WIN" "$other"; }
wait_for 5 "the ants above a window opened later" on_top
xdotool windowunmap "$WIN"
wait_for 5 "the window to be unmapped" sh -c "! xwininfo -id $WIN | grep -q IsViewable"
xdotool windowmap "$WIN"
wmctrl -i -a "$other"
wait_for 5 "the ants, mapped again by another client, above the window activated after" on_top
ok "above a window opened and activated later, also after another client unmapped and mapped it"

kill -TERM "$PELTO_PID"
wait_for 5 "pelto to end" test -e "$E2E_OUT/pelto.rc"
xcompmgr >"$E2E_OUT/xcompmgr.log" 2>&1 &
E2E_PIDS+=($!)
wait_for 10 "xcompmgr to take the second screen" compositor_running
pelto_start "$E2E_OUT"
depth=$(xwininfo -id "$WIN" | awk '/Depth:/ {print $2}')
[[ $depth == 32 ]] || fail "under the second screen's compositor the window has depth $depth, not 32"
ok "under the second screen's compositor the ants' window has a 32-bit visual with alpha"
