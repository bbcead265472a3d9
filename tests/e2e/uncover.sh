#!/usr/bin/env bash
# A window dragged over the ants and away again, while they stand still
# (the version dialog is open): the ants show again at once, whole, and
# nothing of the dialog is left behind on them.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init uncover
desktop_start 1280x720 "$E2E_OUT"
pelto_start "$E2E_OUT"

menu_open
xdotool key Up Up Return  # from the bottom: 終了, then バージョン情報
line=$("$PELTO_PROBE" find --name 'バージョン情報' --timeout 5000) || fail "no version dialog"
read -r DIALOG _ _ DW DH <<<"$(head -n 1 <<<"$line")"
frame
frame_sound "with the dialog open"
paused=${F[placements]}
[[ $paused != - ]] || fail "no ant on the screen to cover"
first=${paused%%:*}
x=$((first - DW / 2))
((x < 0)) && x=0
# Over the ants' strip, as far down as the window manager lets it go.
xdotool windowmove "$DIALOG" "$x" $((WORK_H - DH))
sleep 0.3
covered=$("$PELTO_PROBE" find --name 'バージョン情報' | head -n 1)
read -r _ cx cy _ _ <<<"$covered"
((cy + DH > WORK_H - 34 && cx <= first && cx + DW > first)) ||
  fail "the dialog ($covered) does not cover the ant at x=$first above row $((WORK_H - 34))"
ok "the dialog covers the ants' strip at x=$first"
for move in 1 2 3; do
  xdotool windowmove "$DIALOG" $((10 * move)) 10
  sleep 0.2
  frame "$E2E_OUT/uncovered-$move.ppm"
  frame_sound "uncovered ($move)"
  [[ ${F[placements]} == "$paused" ]] || fail "the ants moved while the dialog was open: $paused -> ${F[placements]}"
  xdotool windowmove "$DIALOG" "$x" $((WORK_H - DH))
  sleep 0.2
done
ok "dragged away three times, the dialog leaves the ants whole and exactly their shape"
xdotool key Escape
wait_for 5 "the dialog to close" dialog_gone
frame
frame_sound "after the dialog"
