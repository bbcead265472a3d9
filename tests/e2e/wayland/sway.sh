#!/usr/bin/env bash
# sway 1.7 (wlroots) headless, with XWayland: sway publishes no work area,
# so the ants walk on the screen's bottom. Screenshots by grim, the pointer
# through wlroots' virtual pointer.
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../lib.sh"
source "$here/lib.sh"
wl_init wayland-sway
WL_LAYER=1  # sway offers wlr-layer-shell

cat >"$RUN/sway.conf" <<CONF
output HEADLESS-1 resolution 1280x720 position 0 0 bg #000000 solid_color
xwayland enable
default_border none
default_floating_border none
exec env >$RUN/session.env
CONF
as_user env WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
  sway -c "$RUN/sway.conf" >"$RUN/sway.log" 2>&1 &
SWAY_PID=$!
E2E_PIDS+=($!)
wl_session "$RUN/session.env"

shoot() { as_user grim -t ppm "$1" || fail "grim took no screenshot"; }
wl_desktop
wl_checks
wl_check_menu
wl_check_menu_outside
wl_check_exit
wl_pelto_start
wl_check_menu_choice
wl_faults
wl_pelto_start
wl_check_busy "$SWAY_PID"
wl_check_lost
wl_check_exit
