#!/usr/bin/env bash
# A desktop toy must not take the keyboard from the user's own window: a
# press on an ant, and the popup menu opened and closed again, leave the
# focus where it was.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init focus
desktop_start 1280x720 "$E2E_OUT"
pelto_start "$E2E_OUT"

# The user's window, somewhere above the ants, focused by the window manager.
"$PELTO_PROBE" catch 100 100 400 200 --ms 30000 >"$E2E_OUT/catch.out" &
E2E_PIDS+=($!)
wait_for 10 "the user's window to appear" grep -q ready "$E2E_OUT/catch.out"
line=$("$PELTO_PROBE" find --name pelto-e2e-catcher --timeout 5000) || fail "the user's window is not there"
user=$((${line%% *}))
user_has_focus() { [[ $(xdotool getwindowfocus 2>/dev/null) == "$user" ]]; }
wait_for 10 "the user's window to take the focus" user_has_focus
before=$user
ok "the user's window has the focus ($(printf '0x%x' "$before"))"

at=$("$PELTO_PROBE" press "$WIN" 2) || fail "found no ant pixel to press"
sleep 0.3
[[ $(xdotool getwindowfocus) == "$before" ]] || fail "a middle press on an ant at $at took the focus"
ok "a middle press on an ant ($at) leaves the focus with the user's window"

menu_open
xdotool key Escape
wait_for 5 "the menu to close" menu_closed
sleep 0.3
[[ $(xdotool getwindowfocus) == "$before" ]] ||
  fail "after the menu closed the focus is on $(printf '0x%x' "$(xdotool getwindowfocus)"), not the user's window"
ok "after the popup menu closes the focus is back with the user's window"
pelto_running || fail "pelto ended"
