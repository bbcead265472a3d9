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
good=0
for try in $(seq 1 40); do
  line=$("$PELTO_PROBE" frame "$WIN" --base "$E2E_OUT/base.ppm" --save "$E2E_OUT/composited.ppm") ||
    fail "probe frame failed"
  F=()
  for kv in $line; do F[${kv%%=*}]=${kv#*=}; done
  FRAME_LINE=$line
  ((F[nonblack] == 0)) || fail "composited: ${F[nonblack]} pixels differ from the desktop and are not black ($line)"
  if ((F[outside] == 0 && F[diff_not_shape] == 0 && F[ants] > 0)); then
    frame_sound "composited frame"
    good=$((good + 1))
    ((good == 3)) && break
  fi
  sleep 0.1
done
((good == 3)) || fail "no three composited frames in 40 showed exactly the ants ($FRAME_LINE)"
ok "composited: only black ant pixels differ from the desktop, exactly inside the shape ($try screenshots)"
