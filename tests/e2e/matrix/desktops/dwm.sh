# dwm as Debian builds it (dwm.default): a tiling window manager with its
# own bar at the top and few of the window-manager hints (no work area, no
# workspaces a pager can switch, no close request from others), driven by
# Alt and a key as its users drive it.
DESK_INFO="dwm $(pkg_version dwm) (Debian's default build, its bar at the top)"
NA[taskbar]="dwm's bar shows the focused window's title, not a task list"

desk_wm_start() {
  dwm >>"$E2E_OUT/dwm.log" 2>&1 &
  wm_adopt $!
}
# Tags: dwm tells no one which is shown, but its bar draws the shown tag's
# box in the selection's colour (#005577), the first at the bar's left end.
desk_workspace() {
  xdotool key "alt+$(($1 + 1))"
  wait_for 5 "tag $(($1 + 1)) to be shown" dwm_tag_shown "$1"
}
dwm_tag_shown() {
  local first
  first=$(import -window root -crop 120x1+0+2 -depth 8 txt:- |
    awk -F'[,:]' '/#005577/ {print $1; exit}')
  [[ -n $first ]] || return 1
  if (($1 == 0)); then ((first == 0)); else ((first > 0)); fi
}
# Its close key (Alt+Shift+C) asks the focused window to close; dwm
# focuses the window under the pointer.
desk_close() {
  local id x y w h
  read -r id x y w h <<<"$("$PELTO_PROBE" find --name 'バージョン情報' | head -n 1)"
  xdotool mousemove $((x + w / 2)) $((y + h / 2))
  sleep 0.2
  xdotool key alt+shift+c
}
desk_up() {
  desk_wm_start
  wait_for 20 "dwm to manage the screen" wm_running
  wait_for 10 "dwm's bar to show the first tag" dwm_tag_shown 0
}
