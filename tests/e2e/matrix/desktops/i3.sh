# i3 with polybar at the bottom: a tiling window manager that publishes no
# work area, so the bar's strut is the only record of it.
DESK_INFO="i3 $(pkg_version i3-wm) + polybar"
NA[taskbar]="polybar has no task list (and i3 shows none)"

desk_wm_start() {
  i3 -c "$E2E_OUT/i3.conf" >>"$E2E_OUT/i3.log" 2>&1 &
  wm_adopt $!
}
desk_wm_replace() {
  i3 --replace -c "$E2E_OUT/i3.conf" >>"$E2E_OUT/i3.log" 2>&1 &
  wm_adopt $!
}
# i3 drops an empty workspace when another is shown: ask i3 itself which one
# is focused.
desk_workspace() {
  i3-msg -q workspace $(($1 + 1))
  wait_for 5 "workspace $(($1 + 1)) to be current" i3_focused $(($1 + 1))
}
i3_focused() { i3-msg -t get_workspaces | grep -q "\"num\":$1,[^}]*\"focused\":true"; }
desk_up() {
  cat >"$E2E_OUT/i3.conf" <<'CONF'
# i3 config file (v4)
font pango:monospace 8
focus_follows_mouse no
CONF
  desk_wm_start
  wait_for 20 "i3 to manage the screen" wm_running
  polybar_start i3
}
