#!/usr/bin/env bash
# Under a compositing manager the ants' window keeps the pixels outside the
# ants transparent as well (for compositors that draw a window whole, shape
# or not): it takes a visual with alpha, and the screen still shows only
# the ants.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init compositor
E2E_COMPOSITOR=1 desktop_start 1280x720 "$E2E_OUT"
pelto_start "$E2E_OUT"

depth=$(xwininfo -id "$WIN" | awk '/Depth:/ {print $2}')
[[ $depth == 32 ]] || fail "under a compositor the ants' window has depth $depth, not a 32-bit visual with alpha"
ok "under xcompmgr the ants' window has a 32-bit visual with alpha"

# The compositor draws the screen a moment after the server changes it, so a
# screenshot may show the last tick's ants where the shape has moved on:
# black outside the shape is let pass and looked at again; any other colour
# is a failure at once.
exact_frames() {
  local what=$1 base=$2 good=0 try line kv
  for try in $(seq 1 40); do
    line=$("$PELTO_PROBE" frame "$WIN" --base "$base" --save "$E2E_OUT/$what.ppm") ||
      fail "probe frame failed"
    F=()
    for kv in $line; do F[${kv%%=*}]=${kv#*=}; done
    FRAME_LINE=$line
    ((F[nonblack] == 0)) || fail "$what: ${F[nonblack]} pixels differ from the desktop and are not black ($line)"
    if ((F[outside] == 0 && F[diff_not_shape] == 0 && F[ants] > 0)); then
      frame_sound "$what frame"
      good=$((good + 1))
      ((good == 3)) && break
    fi
    sleep 0.1
  done
  ((good == 3)) || fail "$what: no three frames in 40 showed exactly the ants ($FRAME_LINE)"
  ok "$what: only black ant pixels differ from the desktop, exactly inside the shape ($try screenshots)"
}
exact_frames composited "$E2E_OUT/base.ppm"

# The compositor ends: the X server shows the window's pixels as they are,
# the transparent ones black, so the ants' shape must bound the window
# again at once.
kill "$E2E_COMPOSITOR_PID"
wait "$E2E_COMPOSITOR_PID" 2>/dev/null || true
forget_pid "$E2E_COMPOSITOR_PID"
uncomposited() { [[ $("$PELTO_PROBE" pixel 1 1) != 808080 ]]; }
wait_for 5 "the screen to show the root's own colour" uncomposited
# xcompmgr painted the root grey; the X server paints it in its own colour.
convert "$E2E_OUT/base.ppm" -fill "$E2E_BG" -opaque '#808080' "$E2E_OUT/bare.ppm"
exact_frames "after the compositor ended" "$E2E_OUT/bare.ppm"
