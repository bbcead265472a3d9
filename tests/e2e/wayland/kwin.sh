#!/usr/bin/env bash
# KWin 5.27 (KDE Plasma's compositor) on a virtual output, with XWayland.
# Screenshots through its ScreenShot2 D-Bus interface, the pointer through
# its fake input; both are let through without asking
# (KWIN_*_NO_PERMISSION_CHECKS). The installed kwin_wayland carries a file
# capability that cannot be granted here; a copy of it runs without.
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../lib.sh"
source "$here/lib.sh"
wl_init wayland-kwin
kwin_start

shoot() { as_user "$RUN/bin/pelto_wl_probe" kwin-shot "$1" || fail "KWin took no screenshot"; }
wl_desktop
wl_checks
wl_check_menu
wl_check_menu_outside
wl_check_exit
wl_pelto_start
wl_check_menu_choice
