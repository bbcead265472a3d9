# mutter as an X11 window manager (GNOME's, on X) with lxpanel at the bottom.
DESK_INFO="mutter $(pkg_version mutter) --x11 + lxpanel"

desk_wm_start() {
  mutter --x11 --replace >>"$E2E_OUT/mutter.log" 2>&1 &
  wm_adopt $!
}
desk_up() {
  dbus_start
  desk_wm_start
  wait_for 30 "mutter to manage the screen" wm_running
  E2E_COMPOSITED=1
  backdrop_start
  lxpanel_start
}
