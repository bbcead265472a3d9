#!/usr/bin/env bash
# KWin 5.27 on a virtual output scaled by 2, or by the scale given (1280x720
# to its clients): the ants crisp, every pixel of theirs in exactly their
# black (at 2 a 2x2 block of it), on the output's bottom, and clicks beside
# them reaching the window beneath. At 1.5 KWin says so through
# fractional-scale-v1, and the ants' buffer has the output's own pixels.
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../lib.sh"
source "$here/lib.sh"
scale=${1:-2}
wl_init "wayland-kwin-scaled-$scale"
kwin_start --scale "$scale"

shoot() {
  (as_user "$RUN/bin/pelto_wl_probe" kwin-shot "$1.raw" native) || fail "KWin took no screenshot"
  unscale_shot "$1.raw" "$1" "$scale"
  rm -f "$1.raw"
}
wl_desktop
wl_checks
wl_check_exit
