# xfwm4 without its compositor, and xfce4-panel at the bottom.
DESK_INFO="xfwm4 $(pkg_version xfwm4) (compositor off) + xfce4-panel"
XFWM4_COMPOSITOR=off

desk_wm_start() {
  xfwm4 --compositor=$XFWM4_COMPOSITOR --sm-client-disable >>"$E2E_OUT/xfwm4.log" 2>&1 &
  wm_adopt $!
}
desk_wm_replace() {
  xfwm4 --replace --compositor=$XFWM4_COMPOSITOR --sm-client-disable >>"$E2E_OUT/xfwm4.log" 2>&1 &
  wm_adopt $!
}
desk_up() {
  dbus_start
  desk_wm_start
  wait_for 20 "xfwm4 to manage the screen" wm_running
  if [[ $XFWM4_COMPOSITOR == on ]]; then
    wait_for 10 "xfwm4's compositor to take the screen" composited
    E2E_COMPOSITED=1
    backdrop_start
  fi
  xfce_panel_start
}
