# KWin (KDE Plasma's compositor) on a virtual output with XWayland: the
# ants on a layer surface. Screenshots through its ScreenShot2 D-Bus
# interface, the pointer through its fake input, both let through without
# asking (KWIN_*_NO_PERMISSION_CHECKS). The installed kwin_wayland carries a
# file capability that cannot be granted here; a copy of it runs without.
DESK_INFO="KWin $(pkg_version kwin-wayland) (Wayland, virtual output)"
DESK_KIND=wayland
source "$(dirname "${BASH_SOURCE[0]}")/../wayland-na.sh"

desk_up() { kwin_start; }
shoot() { as_user "$RUN/bin/pelto_wl_probe" kwin-shot "$1" || fail "KWin took no screenshot"; }
