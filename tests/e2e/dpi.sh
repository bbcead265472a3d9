#!/usr/bin/env bash
# At every DPI the desktop sets (Xft.dpi), with Qt scaling the program and
# without (QT_ENABLE_HIGHDPI_SCALING=0, where twips per pixel would be
# 1440/168, 1440/192 or 1440/216 and not whole), the window covers exactly
# the screen's width and the work area's height, and the ants' feet rest on
# the work area's last row.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init dpi
desktop_start 1280x720 "$E2E_OUT"

for scaling in 1 0; do
  for dpi in 96 120 144 168 192 216; do
    what="${dpi} dpi, Qt scaling $([[ $scaling == 1 ]] && echo on || echo off)"
    echo "Xft.dpi: $dpi" | xrdb -merge
    QT_ENABLE_HIGHDPI_SCALING=$scaling pelto_start "$E2E_OUT"
    wait_for 5 "$what: the window at 0 0 $SCREEN_W $WORK_H" window_at "$WIN" "0 0 $SCREEN_W $WORK_H"
    frame "$E2E_OUT/dpi-$dpi-$scaling.ppm"
    ((F[diff_not_shape] == 0)) || fail "$what: ${F[diff_not_shape]} pixels show outside the shape ($FRAME_LINE)"
    [[ ${F[rows]##*..} == $((WORK_H - 1)) ]] ||
      fail "$what: the lowest ant row is ${F[rows]##*..}, not the work area's last row $((WORK_H - 1))"
    # Unscaled, the ants are drawn at their own size: every black pixel is
    # part of an ant on the ground line.
    if [[ $scaling == 0 ]]; then frame_sound "$what"; fi
    ok "$what: window 0 0 ${SCREEN_W}x$WORK_H, the ants' feet on row $((WORK_H - 1))"
    kill "$PELTO_PID"
    wait_for 5 "pelto to end" test -e "$E2E_OUT/pelto.rc"
  done
done
