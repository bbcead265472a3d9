#!/usr/bin/env bash
# On a high-DPI screen (Qt scaling the program by 2) the window is still cut
# to exactly its ants, now twice as big, with their feet on the work area's
# last row.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init hidpi
desktop_start 1280x720 "$E2E_OUT"
export QT_SCALE_FACTOR=2
pelto_start "$E2E_OUT"

for i in 1 2 3; do
  frame "$E2E_OUT/hidpi-$i.ppm"
  ((F[diff_not_shape] == 0)) || fail "scaled: ${F[diff_not_shape]} pixels show outside the shape ($FRAME_LINE)"
  sleep 0.2
done
ok "scaled by 2: only black pixels differ from the desktop, exactly inside the window's shape"
[[ ${F[rows]##*..} == $((WORK_H - 1)) ]] ||
  fail "scaled: the lowest ant row is ${F[rows]##*..}, not the work area's last row $((WORK_H - 1))"
((${F[rows]%%..*} >= WORK_H - 2 * 34)) || fail "scaled: ant pixels start at row ${F[rows]%%..*}, above the doubled strip"
ok "scaled by 2: the ants stand on the work area's last row (rows ${F[rows]})"
