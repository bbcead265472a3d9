# sway (wlroots) headless with XWayland: the ants on a layer surface of
# their own; sway publishes no work area, so they walk on the screen's
# bottom. Screenshots by grim, the pointer through wlroots' virtual pointer.
DESK_INFO="sway $(pkg_version sway) (Wayland, headless)"
DESK_KIND=wayland
source "$(dirname "${BASH_SOURCE[0]}")/../wayland-na.sh"

desk_up() {
  WL_LAYER=1
  cat >"$RUN/sway.conf" <<CONF
output HEADLESS-1 resolution 1280x720 position 0 0 bg #000000 solid_color
xwayland enable
default_border none
default_floating_border none
exec env >$RUN/session.env
CONF
  as_user env WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    sway -c "$RUN/sway.conf" >"$RUN/sway.log" 2>&1 &
  E2E_PIDS+=($!)
  wl_session "$RUN/session.env"
}
shoot() { as_user grim -t ppm "$1" || fail "grim took no screenshot"; }
