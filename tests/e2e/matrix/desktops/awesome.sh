# awesome with its stock configuration, the wibar moved to the bottom and
# its clock left out: no work area published, title bars on normal windows.
DESK_INFO="awesome $(pkg_version awesome) (stock rc.lua, wibar at the bottom)"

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
    -e 's/^\( *\)mytextclock,$/\1-- no clock/' /etc/xdg/awesome/rc.lua >"$E2E_OUT/rc.lua"
  desk_wm_start
  wait_for 20 "awesome to manage the screen" wm_running
  wait_for 20 "the wibar to reserve its strip" strut_reserved
  local h
  h=$((SCREEN_H - $(desktop_work_h)))
  # The task list: the wibar between the tags and the layout box.
  DESK_TASKS=200,$((SCREEN_H - h)),$((SCREEN_W - 300)),$h
}
