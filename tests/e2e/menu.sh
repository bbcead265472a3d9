#!/usr/bin/env bash
# Every ant count through the popup menu: ５匹 with the mouse, the others with
# the keyboard; each gives that many ants at new places. Choosing the count
# already set rebuilds nothing.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init menu
desktop_start 1280x720 "$E2E_OUT"
pelto_start "$E2E_OUT"

count_ants 10
((ANTS_SEEN == 10)) || fail "ten ants expected after start, saw at most $ANTS_SEEN"

expect_count() {
  local n=$1 how=$2 before=$3
  count_ants "$n" 20
  ((ANTS_SEEN == n)) || { frame "$E2E_OUT/count-$n.ppm"; fail "after choosing $n ($how) saw at most $ANTS_SEEN ants ($FRAME_LINE)"; }
  [[ ${F[placements]} != "$before" ]] || fail "after choosing $n the ants stand where they stood"
  ok "choosing $n through the menu ($how) gives $n ants"
}

# With the mouse: hover "数", the first entry, then click the second entry
# of its submenu of five equally high entries.
frame
before=${F[placements]}
menu_open
read -r _ mx my mw mh <<<"$POPUP"
xdotool mousemove $((mx + mw / 2)) $((my + 12))
wait_for 5 "the submenu 数 to open under the mouse" popups_at_least 2
sub=$("$PELTO_PROBE" popups --except "$WIN" | grep -v "^${POPUP%% *} " | head -n 1)
read -r _ sx sy sw sh <<<"$sub"
xdotool mousemove $((sx + sw / 2)) $((sy + sh * 3 / 10)) click 1
wait_for 5 "the menu to close" menu_closed
expect_count 5 "mouse" "$before"

for n in 1 20 30 10; do
  frame
  before=${F[placements]}
  choose_count "$n"
  expect_count "$n" "keyboard" "$before"
done

# The count already set: nothing is rebuilt, the ants go on from where they stood.
frame
before=${F[placements]}
choose_count 10
frame
frame_sound "after choosing the count already set"
placements_near "$before" "${F[placements]}" 24 || fail "choosing 10 again moved the ants to new places: $before -> ${F[placements]}"
count_ants 10
((ANTS_SEEN == 10)) || fail "choosing 10 again: saw at most $ANTS_SEEN ants"
ok "choosing the count already set (10) keeps the same ants where they stood"
