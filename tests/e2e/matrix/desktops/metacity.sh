# metacity (its compositor on) with xfce4-panel at the bottom.
DESK_INFO="metacity $(pkg_version metacity) + xfce4-panel"

desk_wm_start() {
  metacity --replace >>"$E2E_OUT/metacity.log" 2>&1 &
  wm_adopt $!
}
desk_up() {
  dbus_start
  desk_wm_start
  wait_for 20 "metacity to manage the screen" wm_running
  wait_for 10 "metacity's compositor to take the screen" composited
  E2E_COMPOSITED=1
  backdrop_start
  xfce_panel_start
}
