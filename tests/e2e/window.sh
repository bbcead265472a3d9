#!/usr/bin/env bash
# The window as the window manager and the panel see it: at (0,0), as wide as
# the screen and as high as the work area, undecorated, topmost, without a
# taskbar entry.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init window
desktop_start 1280x720 "$E2E_OUT"
ok "desktop ${SCREEN_W}x${SCREEN_H}; tint2 reserves its panel: work area height $WORK_H"
pelto_start "$E2E_OUT"

geometry=$(xwininfo -id "$WIN" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
  /^  Width/ {w=$NF} /^  Height/ {h=$NF} END {print x, y, w, h}')
[[ $geometry == "0 0 $SCREEN_W $WORK_H" ]] ||
  fail "window at x y w h = $geometry, expected 0 0 $SCREEN_W $WORK_H"
ok "window 'Form1' ($WIN) at (0,0), ${SCREEN_W}x${WORK_H}: the screen's width, the work area's height"

xprop -id "$WIN" WM_CLASS | grep -q '"pelto"' || fail "WM_CLASS is not pelto: $(xprop -id "$WIN" WM_CLASS)"

extents=$(xprop -id "$WIN" _NET_FRAME_EXTENTS)
[[ $extents == *"= 0, 0, 0, 0" ]] || fail "the window manager frames the window: $extents"
frame_geometry=$(xwininfo -frame -id "$WIN" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
  /^  Width/ {w=$NF} /^  Height/ {h=$NF} END {print x, y, w, h}')
[[ $frame_geometry == "0 0 $SCREEN_W $WORK_H" ]] || fail "the window's frame is $frame_geometry: decorated"
ok "undecorated: frame extents 0,0,0,0 and the frame is the window"

state=$(xprop -id "$WIN" _NET_WM_STATE)
[[ $state == *_NET_WM_STATE_ABOVE* ]] || fail "not topmost: $state"
[[ $state == *_NET_WM_STATE_SKIP_TASKBAR* ]] || fail "no skip-taskbar state: $state"
ok "window manager state: ${state#*= }"

# Topmost in fact: an ordinary window opened later stays below it.
"$PELTO_PROBE" catch 0 $((WORK_H - 200)) "$SCREEN_W" 200 --ms 30000 >"$E2E_OUT/catch.out" &
E2E_PIDS+=($!)
wait_for 10 "an ordinary window to appear" grep -q ready "$E2E_OUT/catch.out"
read -r _ other _ <"$E2E_OUT/catch.out"
mine=$(stack_index "$WIN")
theirs=$(stack_index "$other")
((mine >= 0 && theirs >= 0 && mine > theirs)) ||
  fail "an ordinary window opened later stacks above it (_NET_CLIENT_LIST_STACKING: ours at $mine, the other at $theirs)"
ok "an ordinary window opened later stacks below it"

# No taskbar entry: tint2 shows a button for the ordinary window (so the
# check can see buttons) and none for ours.
with_other=$("$PELTO_PROBE" panel-diff "$E2E_OUT/base.ppm" "$WORK_H")
((with_other > 0)) || fail "control failed: tint2 shows no button for an ordinary window either"
"$PELTO_PROBE" snap "$E2E_OUT/panel-with-other-window.ppm"
kill "${E2E_PIDS[-1]}" && wait "${E2E_PIDS[-1]}" 2>/dev/null || true
unset 'E2E_PIDS[-1]'
wait_for 10 "the ordinary window to go" panel_empty
clients=$(xprop -root _NET_CLIENT_LIST)
printf '%s' "$clients" | grep -q -i "0x0*${WIN#0x}" || fail "the window manager does not list the window: $clients"
ok "tint2's taskbar stays empty with pelto running (an ordinary window gets a button: $with_other pixels)"
