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

for i in 1 2 3; do
  frame "$E2E_OUT/composited-$i.ppm"
  frame_sound "composited frame $i"
  sleep 0.2
done
((F[ants] > 0)) || fail "no ant to be seen under the compositor"
ok "composited: only black ant pixels differ from the desktop, exactly inside the shape"
