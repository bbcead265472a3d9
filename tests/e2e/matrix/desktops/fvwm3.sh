# fvwm3 with its default configuration but its right-hand panel and the
# strip it keeps for it (the panel's clock ticks on the ants' rows, where
# screenshots are compared) and its wallpaper (painted a moment after the
# desktop's colour, and again when fvwm3 restarts), and lxpanel at the bottom.
DESK_INFO="fvwm3 $(pkg_version fvwm3) + lxpanel"

desk_wm_start() {
  fvwm3 -f "$E2E_OUT/fvwm3.config" >>"$E2E_OUT/fvwm3.log" 2>&1 &
  wm_adopt $!
}
desk_wm_replace() {
  fvwm3 --replace -f "$E2E_OUT/fvwm3.config" >>"$E2E_OUT/fvwm3.log" 2>&1 &
  wm_adopt $!
}
desk_up() {
  cat >"$E2E_OUT/fvwm3.config" <<'CONFIG'
Read /usr/share/fvwm3/default-config/config
EwmhBaseStruts screen $[monitor.primary] 0 0 0 0
DestroyFunc StartFunction
AddToFunc   StartFunction
+ I Module FvwmEvent EventNewDesk
CONFIG
  desk_wm_start
  wait_for 20 "fvwm3 to manage the screen" wm_running
  lxpanel_start
}
