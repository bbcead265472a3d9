# fluxbox with its toolbar at the bottom holding only the icon bar (its
# task list), and no wallpaper of its own.
DESK_INFO="fluxbox $(pkg_version fluxbox)"

desk_wm_start() {
  fluxbox >>"$E2E_OUT/fluxbox.log" 2>&1 &
  wm_adopt $!
}
desk_up() {
  # Where ~/.fluxbox is missing, fluxbox writes its stock settings first.
  mkdir -p "$HOME/.fluxbox"
  cat >"$HOME/.fluxbox/init" <<INIT
session.configVersion: 13
session.styleFile: /usr/share/fluxbox/styles/BlueFlux
session.screen0.toolbar.tools: iconbar
session.screen0.toolbar.placement: BottomCenter
session.screen0.toolbar.widthPercent: 100
session.screen0.toolbar.visible: true
session.screen0.workspaces: 4
session.screen0.rootCommand: true
INIT
  desk_wm_start
  wait_for 20 "fluxbox to manage the screen" wm_running
  wait_for 20 "the toolbar to reserve its strip" strut_reserved
  local h
  h=$((SCREEN_H - $(desktop_work_h)))
  DESK_TASKS=0,$((SCREEN_H - h)),$SCREEN_W,$h
}
