# openbox and tint2 under picom, a compositing manager that draws every
# window whole (the ants' window too, shape or not).
source "$(dirname "${BASH_SOURCE[0]}")/openbox.sh"
DESK_INFO="openbox + tint2 + picom $(pkg_version picom)"
desk_up() {
  desk_wm_start
  wait_for 20 "openbox to manage the screen" wm_running
  # The compositor first: tint2 restarts itself when one comes.
  picom_start
  tint2_start
}
