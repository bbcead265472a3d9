# icewm with its own taskbar at the bottom, clock and monitors left out.
DESK_INFO="icewm $(pkg_version icewm)"

desk_wm_start() {
  ICEWM_PRIVCFG=$E2E_OUT/icewm icewm >>"$E2E_OUT/icewm.log" 2>&1 &
  wm_adopt $!
}
desk_wm_replace() {
  ICEWM_PRIVCFG=$E2E_OUT/icewm icewm --replace >>"$E2E_OUT/icewm.log" 2>&1 &
  wm_adopt $!
}
desk_up() {
  mkdir -p "$E2E_OUT/icewm"
  cat >"$E2E_OUT/icewm/preferences" <<'PREFS'
ShowWorkspaceStatus=0
TaskBarShowClock=0
TaskBarShowAPMStatus=0
TaskBarShowCPUStatus=0
TaskBarShowMEMStatus=0
TaskBarShowNetStatus=0
TaskBarShowMailboxStatus=0
TaskBarShowWorkspaces=0
TaskBarShowStartMenu=0
TaskBarShowWindowListMenu=0
TaskBarShowShowDesktopButton=0
TaskBarShowTray=0
PREFS
  desk_wm_start
  wait_for 20 "icewm to manage the screen" wm_running
  wait_for 20 "the taskbar to reserve its strip" strut_reserved
  local h
  h=$((SCREEN_H - $(desktop_work_h)))
  DESK_TASKS=0,$((SCREEN_H - h)),$SCREEN_W,$h
}
