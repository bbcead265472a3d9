# fvwm3 with its default configuration (a right-hand panel with pager and
# clock) and lxpanel at the bottom.
DESK_INFO="fvwm3 $(pkg_version fvwm3) + lxpanel"

desk_wm_start() {
  fvwm3 >>"$E2E_OUT/fvwm3.log" 2>&1 &
  wm_adopt $!
}
desk_wm_replace() {
  fvwm3 --replace >>"$E2E_OUT/fvwm3.log" 2>&1 &
  wm_adopt $!
}
desk_up() {
  desk_wm_start
  wait_for 20 "fvwm3 to manage the screen" wm_running
  lxpanel_start
}
