#!/usr/bin/env bash
# sway 1.7 with its output scaled by 1.5 (1920x1080, 1280x720 to its
# clients): the ants in exactly their black, nothing blended at their edges,
# on the output's bottom, and clicks beside them reaching the window beneath.
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../lib.sh"
source "$here/lib.sh"
wl_init wayland-sway-scaled
WL_LAYER=1

cat >"$RUN/sway.conf" <<CONF
output HEADLESS-1 resolution 1920x1080 scale 1.5 position 0 0 bg #000000 solid_color
xwayland enable
default_border none
default_floating_border none
exec env >$RUN/session.env
CONF
as_user env WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
  sway -c "$RUN/sway.conf" >"$RUN/sway.log" 2>&1 &
E2E_PIDS+=($!)
wl_session "$RUN/session.env"

shoot() {
  (as_user grim -t ppm "$1.raw") || fail "grim took no screenshot"
  unscale_shot "$1.raw" "$1" 1.5
  rm -f "$1.raw"
}
wl_desktop
wl_checks
wl_check_exit
