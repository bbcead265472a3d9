#!/usr/bin/env bash
# A work area that does not start at the screen's top: with no window
# manager, another client's _NET_WORKAREA with strips reserved at the top
# (and at the top and bottom), changed while the program runs; under openbox,
# a second tint2 at the top of the screen that starts and quits while the
# program runs. Each time the window lies over the work area (its top, the
# screen's width, its height) and the ants stand on the work area's last row.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init work_area_top

work_area_top() { xprop -root _NET_WORKAREA | sed -E 's/.*= ([0-9]+), ([0-9]+), ([0-9]+), ([0-9]+).*/\2/'; }
work_area_top_is() { [[ $(work_area_top) == "$1" ]]; }

# on_work_area TOP HEIGHT WHAT: the window over that work area and a few
# sound frames, the lowest ant row the work area's last (frame_sound reads
# WORK_H as the row below the work area).
on_work_area() {
  local top=$1 height=$2 what=$3 i
  wait_for 5 "$what: the window at 0 $top $SCREEN_W $height" window_at "$WIN" "0 $top $SCREEN_W $height"
  WORK_H=$((top + height))
  for i in 1 2 3; do
    frame "$E2E_OUT/${what// /-}-$i.ppm"
    frame_sound "$what"
    ((F[ants] > 0)) || fail "$what: no ant seen ($FRAME_LINE)"
    sleep 0.1
  done
  ok "$what: window at 0 $top ${SCREEN_W}x$height, the ants on row $((WORK_H - 1)) (${F[ants]} seen)"
}

# --- No window manager: the work area is what another client says it is.
mkdir -p "$E2E_OUT/bare/runtime"
chmod 700 "$E2E_OUT/bare/runtime"
export XDG_CONFIG_HOME=$E2E_OUT/bare XDG_RUNTIME_DIR=$E2E_OUT/bare/runtime
fifo=$E2E_OUT/displayfd
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$fifo" >"$E2E_OUT/xvfb.log" 2>&1 &
E2E_PIDS+=($!)
read -r -t 20 n <"$fifo" || fail "Xvfb did not start (see $E2E_OUT/xvfb.log)"
rm -f "$fifo"
export DISPLAY=:$n
SCREEN_W=1920 SCREEN_H=1080
xsetroot -solid "$E2E_BG"
bare_base "$E2E_OUT/base.ppm"
xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0, 30, 1920, 1020"
pelto_start "$E2E_OUT"
on_work_area 30 1020 "no window manager, 30 px at the top"
before=$("$PELTO_PROBE" frame "$WIN" --base "$E2E_OUT/base.ppm" | sed -E 's/.*placements=//')
for area in "100 900" "30 1000" "0 1080"; do
  read -r top height <<<"$area"
  xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0, $top, 1920, $height"
  on_work_area "$top" "$height" "no window manager, work area from row $top, $height high"
done
placements_near "$before" "${F[placements]}" 200 "$SCREEN_W" ||
  fail "the ants did not walk on from where they were: before $before, after ${F[placements]}"
desktop_stop

# --- openbox: a second panel at the top starts and quits while pelto runs.
desktop_start 1920x1080 "$E2E_OUT/openbox"
cp "$E2E_OUT/openbox/base.ppm" "$E2E_OUT/base.ppm"
# No clock on it: its pixels are compared with a picture taken before.
sed -E 's/^panel_position = bottom/panel_position = top/; s/^panel_items = .*/panel_items = T/' \
  /etc/xdg/tint2/tint2rc >"$E2E_OUT/tint2-top.rc"
top_panel_start() {
  tint2 -c "$E2E_OUT/tint2-top.rc" >>"$E2E_OUT/tint2-top.log" 2>&1 &
  TOP_PID=$!
  E2E_PIDS+=("$TOP_PID")
  wait_for 20 "the top panel to reserve its strip" work_area_top_is "$E2E_PANEL"
}
top_panel_stop() {
  kill "$TOP_PID" && wait "$TOP_PID" 2>/dev/null || true
  forget_pid "$TOP_PID"
  wait_for 20 "the work area to take the top panel's strip back" work_area_top_is 0
}
# The desktop with both panels, as the frames must find it around the ants.
top_panel_start
wait_for 10 "tint2 to paint the top panel" "$PELTO_PROBE" settled 0 $((E2E_PANEL - 1))
"$PELTO_PROBE" snap "$E2E_OUT/base-both.ppm"
top_panel_stop

pelto_start "$E2E_OUT"
on_work_area 0 $((SCREEN_H - E2E_PANEL)) "openbox, a panel at the bottom"
top_panel_start
cp "$E2E_OUT/base-both.ppm" "$E2E_OUT/base.ppm"
on_work_area "$E2E_PANEL" $((SCREEN_H - 2 * E2E_PANEL)) "openbox, a panel started at the top"
top_panel_stop
cp "$E2E_OUT/openbox/base.ppm" "$E2E_OUT/base.ppm"
on_work_area 0 $((SCREEN_H - E2E_PANEL)) "openbox, the top panel quit"
pelto_running || fail "pelto ended (status $(cat "$E2E_OUT/pelto.rc" 2>/dev/null))"
