#!/usr/bin/env bash
# sway 1.7 with its output scaled by 1.5 (1920x1080, 1280x720 to its
# clients): the ants in exactly their black, nothing blended at their edges,
# on the output's bottom, and clicks beside them reaching the window beneath.
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../lib.sh"
source "$here/lib.sh"
wl_init wayland-sway-scaled
sway_start "resolution 1920x1080 scale 1.5"

shoot() {
  (as_user grim -t ppm "$1.raw") || fail "grim took no screenshot"
  unscale_shot "$1.raw" "$1" 1.5
  rm -f "$1.raw"
}
wl_desktop
wl_checks
wl_check_exit
