#!/usr/bin/env bash
# The desktop changes under the running program: the panel quits and comes
# back, the screen is resized with xrandr. Each time the window is laid out
# again (at (0,0), the screen's width, the work area's height), the ants
# stand on the work area's last row, and they walk on from where they were.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init desktop_change
export E2E_RESIZABLE=1
desktop_start 1920x1080 "$E2E_OUT"
cp "$E2E_OUT/base.ppm" "$E2E_OUT/base-with-panel.ppm"
pelto_start "$E2E_OUT"

# laid_out WHAT: the window covers the new work area and a frame is sound.
laid_out() {
  local what=$1
  wait_for 5 "$what: the window at 0 0 $SCREEN_W $WORK_H" window_at "$WIN" "0 0 $SCREEN_W $WORK_H"
  local i
  for i in 1 2 3; do
    frame "$E2E_OUT/$what-$i.ppm"
    frame_sound "$what"
    sleep 0.1
  done
  ok "$what: window at 0 0 ${SCREEN_W}x$WORK_H, the ants on row $((WORK_H - 1)) (${F[ants]} seen)"
}

frame
frame_sound "at start"
before=${F[placements]}
start=$(date +%s%N)

panel_stop
WORK_H=$SCREEN_H
bare_base "$E2E_OUT/base.ppm"
laid_out "panel quit"
# 20 to 36 twips a tick at 15 twips a pixel: an ant walks under 3 pixels a
# 60 ms tick, for as long as the change took.
ms=$((($(date +%s%N) - start) / 1000000))
placements_near "$before" "${F[placements]}" $((3 * (ms / 60 + 2))) "$SCREEN_W" ||
  fail "the ants did not walk on from where they were: before $before, after ${F[placements]} (${ms} ms later)"
ok "the ants walked on from where they were (${ms} ms later)"

panel_start "$E2E_OUT"
WORK_H=$((SCREEN_H - E2E_PANEL))
cp "$E2E_OUT/base-with-panel.ppm" "$E2E_OUT/base.ppm"
laid_out "panel back"
# A new colony after the change stands on the new line too.
choose_count 5
laid_out "5 ants chosen after the panel came back"
choose_count 10

for size in 1024x768 1920x1080; do
  xrandr -s "$size" 2>>"$E2E_OUT/xrandr.log" || fail "xrandr -s $size failed (see $E2E_OUT/xrandr.log)"
  SCREEN_W=${size%x*}
  SCREEN_H=${size#*x}
  wait_for 20 "the work area to follow the screen" work_area_reserved
  WORK_H=$(work_area_height)
  wait_for 10 "tint2 to paint its panel" panel_painted
  # The bare desktop at the new size: the panel's strip as it is now, above
  # it the root's colour.
  "$PELTO_PROBE" snap "$E2E_OUT/now.ppm"
  convert -size "${SCREEN_W}x${WORK_H}" "xc:$E2E_BG" \( "$E2E_OUT/now.ppm" -crop "${SCREEN_W}x${E2E_PANEL}+0+${WORK_H}" \) \
    -background "$E2E_BG" -append -depth 8 "$E2E_OUT/base.ppm"
  laid_out "screen $size"
done
pelto_running || fail "pelto ended (status $(cat "$E2E_OUT/pelto.rc" 2>/dev/null))"
