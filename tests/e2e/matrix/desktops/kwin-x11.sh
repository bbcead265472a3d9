# KWin on X11 with lxpanel at the bottom.
DESK_INFO="kwin_x11 $(pkg_version kwin-x11) + lxpanel"

desk_wm_start() {
  kwin_x11 --replace >>"$E2E_OUT/kwin.log" 2>&1 &
  wm_adopt $!
}
desk_up() {
  # Two virtual desktops; KWin's default is one.
  printf '[Desktops]\nNumber=2\nRows=1\n' >"$XDG_CONFIG_HOME/kwinrc"
  dbus_start
  desk_wm_start
  wait_for 30 "kwin_x11 to manage the screen" wm_running
  wait_for 10 "KWin's compositor to take the screen" composited
  E2E_COMPOSITED=1
  backdrop_start
  lxpanel_start
}
