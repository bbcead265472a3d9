# KWin (KDE Plasma's compositor) on a virtual output with XWayland: the
# ants on a layer surface. Screenshots through its ScreenShot2 D-Bus
# interface, the pointer through its fake input, both let through without
# asking (KWIN_*_NO_PERMISSION_CHECKS). The installed kwin_wayland carries a
# file capability that cannot be granted here; a copy of it runs without.
DESK_INFO="KWin $(pkg_version kwin-wayland) (Wayland, virtual output)"
DESK_KIND=wayland
source "$(dirname "${BASH_SOURCE[0]}")/../wayland-na.sh"

desk_up() {
  WL_LAYER=1
  cp "$(command -v kwin_wayland)" "$RUN/bin/kwin_wayland"
  as_user dbus-daemon --session --nofork --address="unix:path=$RUN/runtime/bus" >"$RUN/dbus.log" 2>&1 &
  E2E_PIDS+=($!)
  wait_for 10 "the session bus" test -S "$RUN/runtime/bus"
  WL_ENV+=(DBUS_SESSION_BUS_ADDRESS="unix:path=$RUN/runtime/bus")
  as_user env KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 \
    "$RUN/bin/kwin_wayland" --virtual --xwayland --width 1280 --height 720 --socket wayland-pelto \
    "sh -c 'env >$RUN/session.env'" >"$RUN/kwin.log" 2>&1 &
  E2E_PIDS+=($!)
  wl_session "$RUN/session.env"
}
shoot() { as_user "$RUN/bin/pelto_wl_probe" kwin-shot "$1" || fail "KWin took no screenshot"; }
