# herbstluftwm with its stock start-up script and polybar at the bottom: a
# manual tiling window manager set up by its own client (herbstclient),
# which finds the bar by its strut and publishes no work area; dialogs float.
DESK_INFO="herbstluftwm $(pkg_version herbstluftwm) + polybar"
NA[taskbar]="polybar has no task list (and herbstluftwm shows none)"

desk_wm_start() {
  herbstluftwm --autostart "$E2E_OUT/autostart" >>"$E2E_OUT/herbstluftwm.log" 2>&1 &
  wm_adopt $!
}
desk_up() {
  # The stock start-up script, but for its wallpaper colour (set again at
  # every start, over the desktop's) and its panel (polybar stands in).
  sed -e "s/^xsetroot -solid .*/: no wallpaper/" -e 's/^    "\$panel" "\$monitor" &$/    : no panel/' \
    /etc/xdg/herbstluftwm/autostart >"$E2E_OUT/autostart"
  grep -q '^: no wallpaper$' "$E2E_OUT/autostart" && grep -q '^    : no panel$' "$E2E_OUT/autostart" ||
    fail "herbstluftwm's stock autostart has changed: no wallpaper or panel line to take out"
  chmod +x "$E2E_OUT/autostart"
  desk_wm_start
  wait_for 20 "herbstluftwm to manage the screen" wm_running
  wait_for 20 "herbstluftwm to make its tags" sh -c "xprop -root _NET_NUMBER_OF_DESKTOPS | grep -q '= 9'"
  polybar_start herbstluftwm
}
