# awesome with its stock configuration, the wibar moved to the bottom, its
# clock and the theme's wallpaper (painted again at every start, over the
# desktop's colour) left out: no work area published, title bars on normal
# windows.
DESK_INFO="awesome $(pkg_version awesome) (stock rc.lua, wibar at the bottom, no wallpaper)"

desk_wm_start() {
  awesome -c "$E2E_OUT/rc.lua" >>"$E2E_OUT/awesome.log" 2>&1 &
  wm_adopt $!
}
desk_wm_replace() {
  awesome --replace -c "$E2E_OUT/rc.lua" >>"$E2E_OUT/awesome.log" 2>&1 &
  wm_adopt $!
}
desk_up() {
  sed -e 's/awful.wibar({ position = "top"/awful.wibar({ position = "bottom"/' \
    -e 's|^beautiful.init(.*)$|&\nbeautiful.wallpaper = nil|' \
    -e 's/^\( *\)mytextclock,$/\1-- no clock/' /etc/xdg/awesome/rc.lua >"$E2E_OUT/rc.lua"
  grep -q '^beautiful.wallpaper = nil$' "$E2E_OUT/rc.lua" || fail "awesome's stock rc.lua has changed: no theme to take the wallpaper from"
  desk_wm_start
  wait_for 20 "awesome to manage the screen" wm_running
  wait_for 20 "the wibar to reserve its strip" strut_reserved
  local h
  h=$((SCREEN_H - $(desktop_work_h)))
  # The task list: the wibar between the tags and the layout box.
  DESK_TASKS=200,$((SCREEN_H - h)),$((SCREEN_W - 300)),$h
}
