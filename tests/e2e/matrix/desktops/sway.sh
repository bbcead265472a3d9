# sway (wlroots) headless with XWayland: the ants on a layer surface of
# their own; sway publishes no work area, so they walk on the screen's
# bottom. Screenshots by grim, the pointer through wlroots' virtual pointer.
DESK_INFO="sway $(pkg_version sway) (Wayland, headless)"
DESK_KIND=wayland
source "$(dirname "${BASH_SOURCE[0]}")/../wayland-na.sh"

desk_up() { sway_start; }
shoot() { as_user grim -t ppm "$1" || fail "grim took no screenshot"; }
