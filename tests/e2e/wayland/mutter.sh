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

as_user dbus-daemon --session --nofork --address="unix:path=$RUN/runtime/bus" >"$RUN/dbus.log" 2>&1 &
E2E_PIDS+=($!)
wait_for 10 "the session bus" test -S "$RUN/runtime/bus"
WL_ENV+=(DBUS_SESSION_BUS_ADDRESS="unix:path=$RUN/runtime/bus")
as_user mutter --headless --wayland --virtual-monitor 1280x720 --wayland-display=wayland-pelto \
  >"$RUN/mutter.log" 2>&1 &
E2E_PIDS+=($!)
# mutter names its X display in its log and keeps the X authority with it.
mutter_ready() {
  grep -q 'Using public X11 display' "$RUN/mutter.log" && compgen -G "$RUN/runtime/.mutter-Xwaylandauth.*" >/dev/null
}
wait_for 30 "mutter and its XWayland" mutter_ready
display=$(sed -nE 's/.*Using public X11 display (:[0-9]+).*/\1/p' "$RUN/mutter.log" | head -n 1)
WL_ENV+=(WAYLAND_DISPLAY=wayland-pelto DISPLAY="$display"
         XAUTHORITY="$(compgen -G "$RUN/runtime/.mutter-Xwaylandauth.*" | head -n 1)")

WL_POINTER=mutter-pointer
WL_SHOTS=0
wl_desktop
wl_checks
wl_check_menu
wl_check_menu_outside
wl_check_exit
wl_pelto_start
wl_check_menu_choice
