#!/usr/bin/env bash
# mutter 43 (GNOME's compositor) headless on a virtual monitor, with
# XWayland. The pointer through its remote-desktop interface (relative
# motion: absolute motion and screenshots both need a PipeWire screen cast),
# so this one looks at no screenshot: the window, the clicks, the menu and
# the ways out.
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../lib.sh"
source "$here/lib.sh"
wl_init wayland-mutter

mutter_start

wl_desktop
wl_checks
wl_check_menu
wl_check_menu_outside
wl_check_exit
wl_pelto_start
wl_check_menu_choice
