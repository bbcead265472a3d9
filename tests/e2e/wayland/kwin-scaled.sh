#!/usr/bin/env bash
# KWin 5.27 on a virtual output scaled by 2, or by the scale given (1280x720
# to its clients): the ants crisp, every pixel of theirs in exactly their
# black (at 2 a 2x2 block of it), on the output's bottom, and clicks beside
# them reaching the window beneath. At 1.5 KWin says so through
# fractional-scale-v1, and the ants' buffer has the output's own pixels.
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../lib.sh"
source "$here/lib.sh"
scale=${1:-2}
wl_init "wayland-kwin-scaled-$scale"
WL_LAYER=1

cp "$(command -v kwin_wayland)" "$RUN/bin/kwin_wayland"
as_user dbus-daemon --session --nofork --address="unix:path=$RUN/runtime/bus" >"$RUN/dbus.log" 2>&1 &
E2E_PIDS+=($!)
wait_for 10 "the session bus" test -S "$RUN/runtime/bus"
WL_ENV+=(DBUS_SESSION_BUS_ADDRESS="unix:path=$RUN/runtime/bus")
as_user env KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 \
  "$RUN/bin/kwin_wayland" --virtual --xwayland --width 1280 --height 720 --scale "$scale" \
  --socket wayland-pelto "sh -c 'env >$RUN/session.env'" >"$RUN/kwin.log" 2>&1 &
E2E_PIDS+=($!)
wl_session "$RUN/session.env"

shoot() {
  (as_user "$RUN/bin/pelto_wl_probe" kwin-shot "$1.raw" native) || fail "KWin took no screenshot"
  unscale_shot "$1.raw" "$1" "$scale"
  rm -f "$1.raw"
}
wl_desktop
wl_checks
wl_check_exit
