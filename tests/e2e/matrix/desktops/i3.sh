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
  cat >"$E2E_OUT/polybar.ini" <<'INI'
[bar/main]
bottom = true
width = 100%
height = 24
background = #222222
foreground = #dddddd
font-0 = fixed:size=10
modules-left = name title
[module/name]
type = custom/text
content = "i3 "
[module/title]
type = internal/xwindow
INI
  desk_wm_start
  wait_for 20 "i3 to manage the screen" wm_running
  polybar -q -c "$E2E_OUT/polybar.ini" main >>"$E2E_OUT/polybar.log" 2>&1 &
  E2E_PIDS+=($!)
  wait_for 20 "polybar to reserve its strip" strut_reserved
}
