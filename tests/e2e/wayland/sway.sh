#!/usr/bin/env bash
# sway 1.7 (wlroots) headless, with XWayland: sway publishes no work area,
# so the ants walk on the screen's bottom. Screenshots by grim, the pointer
# through wlroots' virtual pointer.
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../lib.sh"
source "$here/lib.sh"
wl_init wayland-sway
sway_start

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
wl_check_busy "$COMPOSITOR_PID"
wl_check_lost
wl_check_exit
