# mutter (GNOME's compositor) headless on a virtual monitor with XWayland:
# no layer shell, so the ants are an unmanaged X strip with its input shape.
# The pointer through its remote-desktop interface (relative motion:
# absolute motion and screenshots both need a PipeWire screen cast).
DESK_INFO="mutter $(pkg_version mutter) (Wayland, headless)"
DESK_KIND=wayland
source "$(dirname "${BASH_SOURCE[0]}")/../wayland-na.sh"
NA[on_top]="mutter headless takes no screenshot for us without a PipeWire screen cast"

desk_up() {
  WL_POINTER=mutter-pointer
  WL_SHOTS=0
  as_user dbus-daemon --session --nofork --address="unix:path=$RUN/runtime/bus" >"$RUN/dbus.log" 2>&1 &
  E2E_PIDS+=($!)
  wait_for 10 "the session bus" test -S "$RUN/runtime/bus"
  WL_ENV+=(DBUS_SESSION_BUS_ADDRESS="unix:path=$RUN/runtime/bus")
  as_user mutter --headless --wayland --virtual-monitor 1280x720 --wayland-display=wayland-pelto \
    >"$RUN/mutter.log" 2>&1 &
  E2E_PIDS+=($!)
  wait_for 30 "mutter and its XWayland" mutter_ready
  local display
  display=$(sed -nE 's/.*Using public X11 display (:[0-9]+).*/\1/p' "$RUN/mutter.log" | head -n 1)
  WL_ENV+=(WAYLAND_DISPLAY=wayland-pelto DISPLAY="$display"
           XAUTHORITY="$(compgen -G "$RUN/runtime/.mutter-Xwaylandauth.*" | head -n 1)")
}
# mutter names its X display in its log and keeps the X authority with it.
mutter_ready() {
  grep -q 'Using public X11 display' "$RUN/mutter.log" && compgen -G "$RUN/runtime/.mutter-Xwaylandauth.*" >/dev/null
}
