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
# The first ant wholly on the screen.
first=$(tr ',' '\n' <<<"$paused" | awk -F: '$1 >= 0 {print $1; exit}')
[[ -n $first ]] || fail "no ant wholly on the screen to cover ($paused)"
x=$((first - DW / 2))
((x < 0)) && x=0
dialog_over_ant() {
  local cx cy
  read -r _ cx cy _ _ <<<"$("$PELTO_PROBE" find --name 'バージョン情報' | head -n 1)"
  ((cy + DH > WORK_H - 34 && cx <= first && cx + DW > first))
}
dialog_at() { [[ $("$PELTO_PROBE" find --name 'バージョン情報' | head -n 1 | cut -d' ' -f2-3) == "$1 $2" ]]; }
# One look at the uncovered ants: sound and where they stood (fails in a
# subshell only, so that it can be waited for).
ants_whole() {
  (
    frame "$E2E_OUT/uncovered-$1.ppm"
    frame_sound "uncovered ($1)"
    [[ ${F[placements]} == "$paused" ]]
  ) >/dev/null 2>&1
}
# Over the ants' strip, as far down as the window manager lets it go.
xdotool windowmove "$DIALOG" "$x" $((WORK_H - DH))
wait_for 5 "the dialog to cover the ant at x=$first above row $((WORK_H - 34))" dialog_over_ant
ok "the dialog covers the ants' strip at x=$first"
for move in 1 2 3; do
  xdotool windowmove "$DIALOG" $((10 * move)) 10
  wait_for 5 "the dialog to move away to $((10 * move)),10" dialog_at $((10 * move)) 10
  # At once: within a few ticks of the dialog leaving.
  wait_for 1 "the ants to show whole where they stood after uncovering ($move)" ants_whole "$move"
  frame "$E2E_OUT/uncovered-$move.ppm"
  frame_sound "uncovered ($move)"
  [[ ${F[placements]} == "$paused" ]] || fail "the ants moved while the dialog was open: $paused -> ${F[placements]}"
  xdotool windowmove "$DIALOG" "$x" $((WORK_H - DH))
  wait_for 5 "the dialog to cover the ants again" dialog_over_ant
done
ok "dragged away three times, the dialog leaves the ants whole and exactly their shape"
xdotool key Escape
wait_for 5 "the dialog to close" dialog_gone
frame
frame_sound "after the dialog"
