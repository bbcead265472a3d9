# fvwm3 with its default configuration (a right-hand panel with pager and
# task list) and lxpanel at the bottom, as a user would keep it still: no
# clock in the panel (it ticks under the ants) and no wallpaper (painted
# again at every start, over the desktop's colour).
DESK_INFO="fvwm3 $(pkg_version fvwm3) (default configuration without clock and wallpaper) + lxpanel"

desk_wm_start() {
  fvwm3 -f "$E2E_OUT/fvwm3.config" >>"$E2E_OUT/fvwm3.log" 2>&1 &
  wm_adopt $!
}
desk_wm_replace() {
  fvwm3 --replace -f "$E2E_OUT/fvwm3.config" >>"$E2E_OUT/fvwm3.log" 2>&1 &
  wm_adopt $!
}
desk_up() {
  # The clock's button stays, empty, so the panel keeps its stock layout.
  sed -e '/^+ I Test (Init) InitBackground$/d' \
    -e "/Swallow DateTime 'Module FvwmScript FvwmScript-DateTime'/{N;s/.*/*RightPanel: (120x45, Frame 0)/}" \
    /usr/share/fvwm3/default-config/config >"$E2E_OUT/fvwm3.config"
  grep -q "Swallow DateTime" "$E2E_OUT/fvwm3.config" && fail "fvwm3's default configuration has changed: its clock is still in"
  desk_wm_start
  wait_for 20 "fvwm3 to manage the screen" wm_running
  wait_for 20 "fvwm3's panel on the right" xdotool search --onlyvisible --name '^RightPanel$'
  lxpanel_start
  # lxpanel's task list, but for the 120 pixels fvwm3's panel takes on the
  # right: the two panels stack either way round there, and a new fvwm3
  # turns them round.
  DESK_TASKS=0,$((SCREEN_H - 30)),$((SCREEN_W - 120)),30
}
