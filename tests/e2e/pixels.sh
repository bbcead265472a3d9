#!/usr/bin/env bash
# What the screen shows: only black ant pixels differ from the bare desktop,
# exactly the window's shape, on the rows just above the panel with the feet
# on the work area's last row; ten ants after start; they walk, stand still
# while the menu is open, and Esc closes the menu with nothing changed.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init pixels
desktop_start 1280x720 "$E2E_OUT"
pelto_start "$E2E_OUT"

frame "$E2E_OUT/start.ppm"
frame_sound "the first frame"
((F[shape_not_diff] == 0)) || fail "${F[shape_not_diff]} pixels of the shape show the desktop, not an ant ($FRAME_LINE)"
ok "only black pixels differ from the desktop, exactly the window's shape (${F[diff]} pixels)"
ok "they lie on rows ${F[rows]}, within the 34 rows above the panel, feet on the work area's last row $((WORK_H - 1))"

count_ants 10
((ANTS_SEEN == 10)) || fail "ten ants expected after start, saw at most $ANTS_SEEN"
ok "ten ants after start"

frame
before=${F[placements]}
sleep 0.4
frame
frame_sound "a later frame"
[[ ${F[placements]} != "$before" ]] || fail "the ants did not move in 0.4 s ($before)"
ok "the ants move between two frames 0.4 s apart"

menu_open
ok "a right press on an ant pixel ($MENU_AT) opens the menu"
frame "$E2E_OUT/menu-1.ppm"
frame_sound "with the menu open"
((F[shape_not_diff] == 0)) || fail "with the ants standing, ${F[shape_not_diff]} pixels of the shape show the desktop ($FRAME_LINE)"
paused=${F[placements]}
sleep 0.5
frame "$E2E_OUT/menu-2.ppm"
[[ ${F[placements]} == "$paused" ]] || fail "an ant moved while the menu was open: $paused -> ${F[placements]}"
ok "no ant moves while the menu is open (0.5 s); pixels and shape agree exactly"

xdotool key Escape
wait_for 5 "Esc to close the menu" menu_closed
ok "Esc closes the menu"
frame
frame_sound "after Esc"
first=${F[placements]}
placements_near "$paused" "$first" 24 || fail "after Esc the ants are not where they stood: $paused -> $first"
count_ants 10
((ANTS_SEEN == 10)) || fail "after Esc there should still be ten ants, saw at most $ANTS_SEEN"
pelto_running || fail "pelto ended after Esc"
sleep 0.3
frame
[[ ${F[placements]} != "$first" ]] || fail "the ants did not walk on after Esc"
ok "after Esc the ten ants walk on from where they stood"
say "note: $TRANSITIONS of the frames looked at were caught mid-commit (new shape, picture or frame not yet in step) and taken again"
