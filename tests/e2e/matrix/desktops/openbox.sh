# openbox with a tint2 panel at the bottom (30 pixels, its stock
# configuration): the project's reference desktop.
DESK_INFO="openbox $(pkg_version openbox) + tint2"
desk_wm_start() {
  openbox --sm-disable >>"$E2E_OUT/openbox.log" 2>&1 &
  wm_adopt $!
}
desk_wm_replace() {
  openbox --replace --sm-disable >>"$E2E_OUT/openbox.log" 2>&1 &
  wm_adopt $!
}
desk_up() {
  desk_wm_start
  wait_for 20 "openbox to manage the screen" wm_running
  tint2_start
}
