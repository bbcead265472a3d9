# marco, MATE's window manager (its compositor on, as MATE starts it), with
# xfce4-panel at the bottom.
DESK_INFO="marco $(pkg_version marco) (compositor on) + xfce4-panel"

desk_wm_start() {
  marco --replace --composite >>"$E2E_OUT/marco.log" 2>&1 &
  wm_adopt $!
}
desk_up() {
  dbus_start
  desk_wm_start
  wait_for 20 "marco to manage the screen" wm_running
  wait_for 10 "marco's compositor to take the screen" composited
  E2E_COMPOSITED=1
  backdrop_start
  xfce_panel_start
}
