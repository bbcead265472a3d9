#!/usr/bin/env bash
# The version dialog: opens centred, in front of the ants, without a taskbar
# button; the ants stand still while it is open and walk on from where they
# stood once it is closed ("OK", and the close box the second time).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init version
desktop_start 1280x720 "$E2E_OUT"
pelto_start "$E2E_OUT"

dialog_geometry() { "$PELTO_PROBE" find --name 'バージョン情報' | head -n 1; }

# Opens the dialog through the menu; DIALOG is its window and DX DY DW DH
# its client area on the screen, once the window manager has placed it.
open_dialog() {
  menu_open
  xdotool key Up Up Return  # from the bottom: 終了, then バージョン情報
  "$PELTO_PROBE" find --name 'バージョン情報' --timeout 5000 >/dev/null || fail "no window 'バージョン情報' after choosing it"
  local last="" now end=$((SECONDS + 5))
  while ((SECONDS < end)); do
    now=$(dialog_geometry)
    [[ $now == "$last" ]] && break
    last=$now
    sleep 0.1
  done
  read -r DIALOG DX DY DW DH <<<"$now"
}

dialog_moved() { [[ $(dialog_geometry | cut -d' ' -f2-3) != "$DX $DY" ]]; }

check_dialog() {
  local what=$1 cx2 cy2
  # Twice the centre, to stay in whole numbers: the client area's, as the
  # toolkit places it. Openbox adds a 20-pixel title bar above it.
  cx2=$((2 * DX + DW)) cy2=$((2 * DY + DH))
  ((cx2 >= SCREEN_W - 3 && cx2 <= SCREEN_W + 3)) ||
    fail "$what: the dialog (${DW}x${DH}+${DX}+${DY}) is not centred across the screen (${SCREEN_W} wide)"
  ((cy2 >= SCREEN_H - 3 && cy2 <= SCREEN_H + 3)) ||
    fail "$what: the dialog (${DW}x${DH}+${DX}+${DY}) is centred at y=$((cy2 / 2)), not on the screen's centre ($((SCREEN_H / 2)); the work area's is $((WORK_H / 2)))"
  ok "$what: 'バージョン情報' opens centred on the whole screen (client area ${DW}x${DH}+${DX}+${DY})"
  local above dialog_at ants_at
  above=$(xprop -id "$DIALOG" _NET_WM_STATE)
  dialog_at=$(stack_index "$DIALOG") ants_at=$(stack_index "$WIN")
  [[ $above == *_NET_WM_STATE_ABOVE* ]] || fail "$what: the dialog is not topmost: $above"
  ((dialog_at > ants_at)) || fail "$what: the dialog stacks below the ants (stacking index $dialog_at, ants $ants_at)"
  ok "$what: it is topmost and stacks in front of the ants' window"
  local actions mwm flags functions decorations
  actions=$(xprop -id "$DIALOG" _NET_WM_ALLOWED_ACTIONS)
  [[ $actions == *_NET_WM_ACTION_MOVE* && $actions == *_NET_WM_ACTION_CLOSE* ]] ||
    fail "$what: the window manager does not let the dialog be moved and closed: $actions"
  [[ $actions != *_NET_WM_ACTION_RESIZE* && $actions != *_NET_WM_ACTION_MAXIMIZE* ]] ||
    fail "$what: the window manager lets the dialog be resized or maximized: $actions"
  # Motif hints, as the window manager reads them: functions MOVE 4 and
  # CLOSE 32 only; decorations border 2, title 8, menu 16, without the
  # resize handles 4 and the minimize 32 and maximize 64 boxes.
  mwm=$(xprop -id "$DIALOG" _MOTIF_WM_HINTS | sed 's/.*= //; s/,//g')
  read -r flags functions decorations _ <<<"$mwm"
  ((flags == 3 && functions == 0x24 && decorations == 0x1a)) ||
    fail "$what: the dialog asks for more than moving and closing (_MOTIF_WM_HINTS $mwm)"
  ok "$what: it asks to be moved and closed only; openbox offers no resizing or maximizing ($actions)"
  # Openbox offers minimize to every dialog whatever it asks for; minimized,
  # the dialog would have no way back and keep the ants waiting, so the
  # program takes it back at once.
  xdotool windowminimize "$DIALOG"
  sleep 0.5
  [[ $(xwininfo -id "$DIALOG" | awk '/Map State:/ {print $3}') == IsViewable ]] ||
    fail "$what: minimized, the dialog stays hidden"
  xprop -id "$DIALOG" WM_STATE | grep -q 'window state: Normal' || fail "$what: minimized, the dialog stays iconic"
  ok "$what: a minimize request leaves it on the screen"
  wait_for 5 "the panel to settle" panel_empty
  ok "$what: tint2 shows no button for it"
}

frame
open_dialog
check_dialog "first opening"
frame "$E2E_OUT/dialog-1.ppm"
frame_sound "with the dialog open"
paused=${F[placements]}
sleep 0.5
frame "$E2E_OUT/dialog-2.ppm"
[[ ${F[placements]} == "$paused" ]] || fail "an ant moved while the dialog was open: $paused -> ${F[placements]}"
ok "no ant moves while the dialog is open (0.5 s)"

# "OK" is 53x23 pixels at (205,8) of the client area.
xdotool mousemove --window "$DIALOG" 231 19 click 1
wait_for 5 "OK to close the dialog" dialog_gone
ok "OK closes the dialog"
frame
frame_sound "after OK"
placements_near "$paused" "${F[placements]}" 24 || fail "after OK the ants are not where they stood: $paused -> ${F[placements]}"
after=${F[placements]}
sleep 0.3
frame
[[ ${F[placements]} != "$after" ]] || fail "the ants did not walk on after OK"
ok "the ants walk on from where they stood"

# Dragged away, the dialog still opens centred the next time.
open_dialog
xdotool windowmove "$DIALOG" 10 10
wait_for 5 "the dialog to move" dialog_moved
# Enter or Esc closes it, whichever button "OK" is.
xdotool key Return
if ! { sleep 0.3; dialog_gone; }; then xdotool key Escape; fi
wait_for 5 "Enter or Esc to close the dialog" dialog_gone
ok "the keyboard closes it too (Enter or Esc)"
open_dialog
check_dialog "second opening, after being moved"
wmctrl -i -c "$DIALOG"
wait_for 5 "the close box to close the dialog" dialog_gone
ok "the close box closes it too"
pelto_running || fail "pelto ended"
count_ants 10
((ANTS_SEEN == 10)) || fail "ten ants expected after the dialog, saw at most $ANTS_SEEN"
ok "still ten ants, walking"
