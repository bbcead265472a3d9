# bspwm with polybar at the bottom: a tiling window manager driven by its
# own messages (bspc), which publishes no work area; the bar's strut is the
# only record of it. Its desktops are named in its start-up script; no gaps
# between tiles, so a tiled window reaches down to the bar, under the ants.
DESK_INFO="bspwm $(pkg_version bspwm) + polybar"
NA[taskbar]="polybar has no task list (and bspwm shows none)"

desk_wm_start() {
  bspwm -c "$E2E_OUT/bspwmrc" >>"$E2E_OUT/bspwm.log" 2>&1 &
  wm_adopt $!
}
# bspwm's own switch, as its users bind it to a key.
desk_workspace() {
  bspc desktop -f "^$(($1 + 1))"
  wait_for 5 "workspace $(($1 + 1)) to be current" current_desktop_is "$1"
}
desk_up() {
  cat >"$E2E_OUT/bspwmrc" <<'RC'
#!/bin/sh
bspc monitor -d 1 2 3 4
bspc config border_width 2
bspc config window_gap 0
bspc config focus_follows_pointer false
RC
  chmod +x "$E2E_OUT/bspwmrc"
  desk_wm_start
  wait_for 20 "bspwm to manage the screen" wm_running
  wait_for 20 "bspwm to name its desktops" sh -c "xprop -root _NET_NUMBER_OF_DESKTOPS | grep -q '= 4'"
  polybar_start bspwm
}
