# The scenarios of the desktop matrix: what a person sees and does with the
# ants, written once for every X11 desktop. Each runs on the desktop that
# desktops/NAME.sh started, with the program already running (WIN), and
# leaves no window of its own behind. Sourced by run.sh after ../lib.sh.

SCENARIOS=(ants taskbar on_top clickthrough focus menu keys dialog workspaces remap wm_restart menu_buttons exit)

# ---- helpers ------------------------------------------------------------------

# The work area's height as the desktop defines it: _NET_WORKAREA where the
# window manager publishes one, else the screen less the docks' bottom
# struts (_NET_WM_STRUT_PARTIAL or _NET_WM_STRUT), which is all a bar such as
# polybar leaves on i3 or awesome.
desktop_work_h() {
  local h id bottom=0 b
  h=$(xprop -root _NET_WORKAREA 2>/dev/null | sed -nE 's/.*= ([0-9]+), ([0-9]+), ([0-9]+), ([0-9]+).*/\4/p')
  if [[ -n $h ]]; then
    echo "$h"
    return
  fi
  for id in $(xwininfo -root -tree | awk '$1 ~ /^0x/ {print $1}'); do
    b=$(xprop -id "$id" _NET_WM_STRUT_PARTIAL _NET_WM_STRUT 2>/dev/null |
      sed -nE 's/.*= [0-9]+, [0-9]+, [0-9]+, ([0-9]+).*/\1/p' | head -n 1)
    [[ -n $b ]] && ((b > bottom)) && bottom=$b
  done
  echo $((SCREEN_H - bottom))
}

# The work area's right edge, where the window manager publishes one.
desktop_work_right() {
  local r
  r=$(xprop -root _NET_WORKAREA 2>/dev/null | sed -nE 's/.*= ([0-9]+), ([0-9]+), ([0-9]+), ([0-9]+).*/\1 + \3/p')
  echo $((${r:-$SCREEN_W}))
}

# user_window X Y W H [probe catch options]: an ordinary window of the
# desktop's colour that reports every press in $E2E_OUT/user.out; USER_WIN
# is its id and UX UY UW UH where the window manager put it.
user_window() {
  rm -f "$E2E_OUT/user.out"
  "$PELTO_PROBE" catch "$@" --ms 120000 --stay --color "${E2E_BG#\#}" >"$E2E_OUT/user.out" &
  E2E_PIDS+=($!)
  USER_PID=$!
  wait_for 10 "the user's window to appear" grep -q ready "$E2E_OUT/user.out"
  read -r _ USER_WIN _ <"$E2E_OUT/user.out"
  # Placed (or tiled) by the window manager: where it is once it stays.
  wait_for 5 "the user's window to be placed" settled_geometry "$USER_WIN"
  read -r UX UY UW UH <<<"$(window_geometry "$USER_WIN")"
}
user_window_under_ants() {
  local x y w h
  read -r x y w h <<<"$(window_geometry "$USER_WIN")"
  # Down to the ants' feet, but for a window manager's border of a pixel or two.
  ((y <= WORK_H - 34 && y + h >= WORK_H - 4))
}
settled_geometry() {
  local a b
  a=$(window_geometry "$1") || return 1
  sleep 0.1
  b=$(window_geometry "$1") || return 1
  [[ $a == "$b" ]]
}
user_window_close() {
  kill "$USER_PID" 2>/dev/null || true
  wait "$USER_PID" 2>/dev/null || true
  forget_pid "$USER_PID"
  # A compositing manager may show it a moment longer.
  if ((${E2E_COMPOSITED:-0})); then wait_for 5 "the closed window to leave the screen" no_stray_colour; fi
}
no_stray_colour() {
  local line
  line=$("$PELTO_PROBE" frame "$WIN" --base "$E2E_OUT/base.ppm") && [[ $line == *" nonblack=0 "* ]]
}
user_got() { grep -q "^press $1 $2 $3\$" "$E2E_OUT/user.out"; }
user_presses() { grep -c '^press' "$E2E_OUT/user.out" || true; }

# A click as a person's: the button held for about 150 ms.
person_click() {
  xdotool mousemove "$1" "$2"
  sleep 0.05
  xdotool mousedown "$3"
  sleep 0.15
  xdotool mouseup "$3"
}

# The ants walk: a frame differs from PLACEMENTS within a second.
ants_moved_from() {
  ( frame && [[ ${F[placements]} != "$1" ]] ) >/dev/null 2>&1
}

# walked_on_from WHAT PLACEMENTS START_NS: the ants have walked on from
# where they stood (PLACEMENTS, while they waited) once they move again:
# each ant seen then is now within what it can walk since START_NS (under 3
# pixels a 60 ms tick), across the wrap at the screen's edges too. A fresh
# colony at new places would not be. (Ants hidden then, under the menu or
# its shadow, may show now.)
walked_on_from() {
  local what=$1 paused=$2 start=$3 end=$((SECONDS + 3)) ms tol
  until frame && [[ ${F[placements]} != "$paused" ]]; do
    ((SECONDS < end)) || fail "$what: the ants did not walk on within 3 s ($paused)"
    sleep 0.02
  done
  frame_sound "$what"
  ms=$((($(date +%s%N) - start) / 1000000))
  tol=$((3 * (ms / 60 + 2)))
  placements_near "${F[placements]}" "$paused" "$tol" "$SCREEN_W" ||
    fail "$what: the ants are not where they stood: $paused -> ${F[placements]} (${ms} ms, ${tol} px allowed)"
  ok "$what: the ants walk on from where they stood (${ms} ms later, within ${tol} px)"
}

# The ants' window as it is now (WIN).
ants_window() { "$PELTO_PROBE" find --class "$PELTO_CLASS" --name Form1 2>/dev/null | head -n 1 | cut -d' ' -f1; }
ants_shown() {
  WIN=$(ants_window)
  [[ -n $WIN ]] && viewable "$WIN"
}

# The window manager's record of the window, and what the checks expect of it.
wm_state() { xprop -id "$WIN" _NET_WM_STATE 2>/dev/null || true; }
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
undecorated() {
  local extents
  extents=$(xprop -id "$WIN" _NET_FRAME_EXTENTS 2>/dev/null || true)
  [[ $extents != *"= "* || $extents == *"= 0, 0, 0, 0" ]] &&
    [[ $(xwininfo -frame -id "$WIN" | awk '/^  Width/ {w=$NF} /^  Height/ {h=$NF} END {print w, h}') == \
      "$(xwininfo -id "$WIN" | awk '/^  Width/ {w=$NF} /^  Height/ {h=$NF} END {print w, h}')" ]]
}
never_active() { [[ $(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null) != *"$(printf '0x%x' "$WIN")"* ]]; }
tasks_changed() { (($("$PELTO_PROBE" panel-diff "$E2E_OUT/base.ppm" "$DESK_TASKS") > 0)); }
tasks_unchanged() { [[ -z $DESK_TASKS || $("$PELTO_PROBE" panel-diff "$E2E_OUT/base.ppm" "$DESK_TASKS") == 0 ]]; }
current_desktop_is() { [[ $(xprop -root _NET_CURRENT_DESKTOP) == *"= $1" ]]; }

# The window manager lists the window among its clients.
managed() { xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -q -i "0x0*${WIN#0x}"; }
skip_taskbar_or_unmanaged() { ! managed || [[ $(wm_state) == *_NET_WM_STATE_SKIP_TASKBAR* ]]; }

# kept WHAT: after something done to the window, it is shown again, out of
# the taskbar, undecorated, and the ants stand sound on the work area.
kept() {
  local what=$1
  # A compositing manager that takes the screen anew gets a window made anew.
  if ((${E2E_COMPOSITED:-0})); then wait_for 10 "$what: the compositing manager" composited; fi
  wait_for 5 "$what: the window to be shown" ants_shown
  wait_for 5 "$what: the skip-taskbar state ($(wm_state))" skip_taskbar_or_unmanaged
  wait_for 5 "$what: undecorated" undecorated
  wait_for 5 "$what: no taskbar button" tasks_unchanged
  wait_for 5 "$what: the window laid out at 0 0 $SCREEN_W $WORK_H ($(window_geometry "$WIN"))" window_at "$WIN" "0 0 $SCREEN_W $WORK_H"
  count_ants 10
  ((ANTS_SEEN > 0)) || fail "$what: no ant to be seen"
  ok "$what: shown, ${ANTS_SEEN} ants on the work area's bottom row, undecorated, no taskbar button"
}

# ---- the scenarios --------------------------------------------------------------

# Only the ants show, ten of them, with their feet on the work area's bottom
# row, and they walk; the window covers the screen's width and the work
# area's height, undecorated.
sc_ants() {
  frame "$E2E_OUT/ants.ppm"
  frame_sound "the first frame"
  ok "only black pixels differ from the desktop, exactly the window's shape (${F[diff]} pixels, rows ${F[rows]})"
  count_ants 10
  ((ANTS_SEEN == 10)) || fail "ten ants expected after start, saw at most $ANTS_SEEN"
  ok "ten ants after start, feet on the work area's last row $((WORK_H - 1))"
  local geometry
  geometry=$(window_geometry "$WIN")
  [[ $geometry == "0 0 $SCREEN_W $WORK_H" ]] || fail "window at x y w h = $geometry, expected 0 0 $SCREEN_W $WORK_H"
  undecorated || fail "the window manager decorates the window: $(xprop -id "$WIN" _NET_FRAME_EXTENTS), frame $(xwininfo -frame -id "$WIN" | grep -E '^  (Width|Height)' | tr -s ' \n' ' ')"
  ok "window at (0,0), ${SCREEN_W}x${WORK_H}, undecorated"
  frame
  wait_for 3 "the ants to walk" ants_moved_from "${F[placements]}"
  ok "the ants walk"
}

# No taskbar entry: the skip-taskbar state, and the panel's task list shows
# nothing for the ants while it shows a button for an ordinary window.
sc_taskbar() {
  local state
  state=$(wm_state)
  if managed; then [[ $state == *_NET_WM_STATE_SKIP_TASKBAR* ]] || fail "no skip-taskbar state: $state"; fi
  tasks_unchanged || fail "with the ants running, the task list differs from the bare desktop's"
  user_window 200 100 400 200
  wait_for 5 "control: a button for an ordinary window" tasks_changed
  user_window_close
  wait_for 10 "the ordinary window's button to go" tasks_unchanged
  ok "the task list shows no button for the ants (an ordinary window gets one); state ${state#*= }"
}

# On top: a window as large as the work area, maximised, activated as a
# person does (a pager's _NET_ACTIVE_WINDOW request, then a click into it)
# and raised, leaves every ant pixel showing.
sc_on_top() {
  user_window 0 0 "$SCREEN_W" "$WORK_H"
  if [[ -n $WM_PID ]]; then
    wmctrl -i -r "$USER_WIN" -b add,maximized_vert,maximized_horz
    xdotool windowactivate "$USER_WIN" 2>/dev/null || true
  fi
  person_click $((SCREEN_W / 2)) $((WORK_H / 3)) 1
  wait_for 5 "the click into the user's window to reach it" sh -c "grep -q '^press' '$E2E_OUT/user.out'"
  xdotool windowraise "$USER_WIN"
  read -r UX UY UW UH <<<"$(window_geometry "$USER_WIN")"
  ((UY + UH >= WORK_H - 34)) || fail "control failed: the user's window ($UW x $UH at $UX,$UY) does not reach the ants' rows"
  local i good=0 line worst=0
  for i in $(seq 1 20); do
    line=$("$PELTO_PROBE" frame "$WIN" --base "$E2E_OUT/base.ppm" --over) || fail "probe frame failed"
    F=()
    local kv
    for kv in $line; do F[${kv%%=*}]=${kv#*=}; done
    ((F[covered] > worst)) && worst=${F[covered]}
    if ((F[shape] > 0 && F[covered] == 0)); then
      good=$((good + 1))
      ((good == 3)) && break
    fi
    sleep 0.1
  done
  ((good == 3)) || { "$PELTO_PROBE" snap "$E2E_OUT/covered.ppm"; fail "a raised, maximised, activated window covers the ants: ${F[covered]} of ${F[shape]} ant pixels covered in the last look, up to $worst in 20 ($line)"; }
  ok "activated, clicked into, raised and maximised, the user's window (${UW}x$UH) leaves every ant pixel showing"
  user_window_close
}

# Clicks beside an ant (left and right button) and far from the ants reach
# the window beneath; none opens the menu or ends the program.
sc_clickthrough() {
  user_window 0 $((WORK_H - 200)) "$SCREEN_W" 200
  # A window manager may place it elsewhere (awesome's rule against overlaps
  # puts it at the top): dragged under the ants, as a person would.
  if ! user_window_under_ants; then
    xdotool windowmove "$USER_WIN" 0 $((WORK_H - 200))
    wait_for 5 "the user's window ($(window_geometry "$USER_WIN")) to be moved under the ants' rows" user_window_under_ants
    wait_for 5 "the user's window to stay" settled_geometry "$USER_WIN"
    read -r UX UY UW UH <<<"$(window_geometry "$USER_WIN")"
  fi
  local under button at got tries
  # Only the part of the window beneath the ants' rows.
  under=$UX,$((WORK_H - 34)),$UW,$((UY + UH < WORK_H ? UY + UH - WORK_H + 34 : 34))
  for button in 1 3; do
    for tries in 1 2 3 4 5; do
      at=$("$PELTO_PROBE" press "$WIN" "$button" --click --beside --within "$under") && break
      sleep 0.1
    done
    [[ -n $at && $at != none ]] || fail "found no pixel beside an ant above the window beneath ($under)"
    wait_for 5 "button $button beside an ant at $at to reach the window beneath" user_got ${at% *} ${at#* } "$button"
    ok "button $button one pixel beside an ant ($at) reaches the window beneath"
  done
  local fx=$((UX + UW / 2)) fy=$((UY + 20))
  person_click "$fx" "$fy" 1
  wait_for 5 "a click far from the ants ($fx,$fy) to reach the window beneath" user_got "$fx" "$fy" 1
  ok "a click far from the ants ($fx,$fy) reaches the window beneath"
  sleep 0.3
  menu_closed || fail "a right click beside an ant opened the menu"
  pelto_running || fail "pelto ended after a click beside an ant"
  user_window_close
  count_ants 10
  ((ANTS_SEEN == 10)) || fail "ten ants expected, saw at most $ANTS_SEEN"
  ok "no menu opened, pelto runs on with ten ants"
}

# The user's window keeps the keyboard focus: a press on an ant, and the
# menu opened and closed again, leave it where it was; the ants' window is
# never the active one.
sc_focus() {
  user_window 100 100 400 200
  # Focused as a person does it: a click into it (without a window manager,
  # nothing gives the focus but a client).
  if [[ -n $WM_PID ]]; then person_click $((UX + 40)) $((UY + 40)) 1; else xdotool windowfocus "$USER_WIN"; fi
  local user=$((USER_WIN))
  user_has_focus() { [[ $(xdotool getwindowfocus 2>/dev/null) == "$user" ]]; }
  wait_for 10 "the user's window to take the focus" user_has_focus
  never_active || fail "the ants' window is the active window"
  local at
  at=$("$PELTO_PROBE" press "$WIN" 2) || fail "found no ant pixel to press"
  sleep 0.3
  user_has_focus || fail "a middle press on an ant at $at took the focus to $(xdotool getwindowfocus)"
  never_active || fail "a middle press on an ant made the ants' window the active one"
  ok "a middle press on an ant ($at) leaves the focus with the user's window"
  menu_open
  xdotool key Escape
  wait_for 5 "the menu to close" menu_closed
  sleep 0.3
  user_has_focus || fail "after the menu closed the focus is on $(xdotool getwindowfocus), not the user's window"
  never_active || fail "after the menu the ants' window is the active one"
  ok "after the popup menu the focus is back with the user's window; the ants' window never active"
  user_window_close
}

# A right press on an ant opens the menu at the pointer while the ants wait;
# a click outside it, on the desktop or on another window, closes it and
# the ants walk on from where they stood; ５匹 and １０匹 chosen with the mouse.
sc_menu() {
  count_ants 10
  menu_open
  local px=${MENU_AT% *} py=${MENU_AT#* } mx my mw mh work_right
  read -r _ mx my mw mh <<<"$POPUP"
  work_right=$(desktop_work_right)
  # A corner at the pointer, or moved along a side to fit on the screen or
  # the work area (fvwm3's panel on the right takes a strip of it).
  { ((px - mx <= 2 && mx - px <= 2)) || ((px - mx - mw <= 2 && mx + mw - px <= 2)) ||
    (((mx + mw == SCREEN_W || mx + mw == work_right) && mx <= px)) || ((mx == 0 && px <= mw)); } &&
    { ((py - my <= 2 && my - py <= 2)) || ((py - my - mh <= 2 && my + mh - py <= 2)) ||
      (((my + mh == WORK_H || my + mh == SCREEN_H) && my <= py)); } ||
    fail "the menu (${mw}x$mh at $mx,$my) does not open at the pointer ($px,$py)"
  ok "a right press on an ant ($MENU_AT) opens the menu at the pointer (${mw}x$mh at $mx,$my)"
  frame "$E2E_OUT/menu-1.ppm"
  frame_sound "with the menu open"
  local paused=${F[placements]} start
  sleep 0.5
  frame
  [[ ${F[placements]} == "$paused" ]] || fail "an ant moved while the menu was open: $paused -> ${F[placements]}"
  ok "no ant moves while the menu is open (0.5 s)"

  # A click outside: on the bare desktop far away, then on another window
  # (opened after, as a tiling window manager covers the desktop with it).
  local where x y n entry
  for where in desktop window; do
    if [[ $where == desktop ]]; then
      x=200 y=$((WORK_H / 2))
    else
      user_window $((SCREEN_W - 420)) 60 400 200
      x=$((UX + UW / 2)) y=$((UY + UH / 2))
      menu_open
    fi
    frame
    paused=${F[placements]}
    start=$(date +%s%N)
    person_click "$x" "$y" 1
    wait_for 3 "a click outside the menu, on the $where at $x,$y, to close it" menu_closed
    pelto_running || fail "a click outside the menu ended pelto"
    walked_on_from "after a click on the $where outside the menu" "$paused" "$start"
  done
  user_window_close

  # With the mouse: hover "数", the first entry, then click an entry of its
  # submenu of five equally high ones (the second is ５匹, the third １０匹).
  for n in 5 10; do
    frame
    local before=${F[placements]} sub sx sy sw sh
    menu_open
    read -r _ mx my mw mh <<<"$POPUP"
    xdotool mousemove $((mx + mw / 2)) $((my + 12))
    wait_for 5 "the submenu 数 to open under the mouse" popups_at_least 2
    sub=$("$PELTO_PROBE" popups --class "$PELTO_CLASS" --except "$WIN" | grep -v "^${POPUP%% *} " | head -n 1)
    read -r _ sx sy sw sh <<<"$sub"
    entry=$((n == 5 ? 3 : 5))
    xdotool mousemove $((sx + sw / 2)) $((sy + sh * entry / 10)) click 1
    wait_for 5 "the menu to close" menu_closed
    count_ants "$n" 20
    ((ANTS_SEEN == n)) || fail "after choosing $n with the mouse saw at most $ANTS_SEEN ants ($FRAME_LINE)"
    [[ ${F[placements]} != "$before" ]] || fail "after choosing $n the ants stand where they stood"
    ok "$n chosen with the mouse gives $n ants"
  done
}

# The keyboard in the menu: Esc closes it and the ants walk on from where
# they stood; a count is chosen with the arrow keys and Enter.
sc_keys() {
  count_ants 10
  menu_open
  frame
  local paused=${F[placements]} start
  start=$(date +%s%N)
  xdotool key Escape
  wait_for 5 "Esc to close the menu" menu_closed
  walked_on_from "after Esc" "$paused" "$start"
  choose_count 5
  count_ants 5 20
  ((ANTS_SEEN == 5)) || fail "after choosing ５匹 with the keyboard saw at most $ANTS_SEEN ants"
  choose_count 10
  count_ants 10 20
  ((ANTS_SEEN == 10)) || fail "after choosing １０匹 with the keyboard saw at most $ANTS_SEEN ants"
  ok "５匹 and １０匹 chosen with the keyboard give five and ten ants"
}

# Only the left button chooses a menu entry: a right press on an ant,
# dragged with the button held over "終了" and released there, chooses
# nothing, and neither does a right click on it; a left click on it ends
# the program with status 0.
sc_menu_buttons() {
  count_ants 10
  local at= mx my mw mh ex ey start
  for _ in 1 2 3 4 5; do
    at=$("$PELTO_PROBE" press "$WIN" 3 --keep) && break
    sleep 0.2
  done
  [[ -n $at && $at != none ]] || fail "found no ant pixel to press"
  wait_for 5 "a right press on an ant at $at to open the menu" popups_at_least 1
  read -r _ mx my mw mh <<<"$("$PELTO_PROBE" popups --class "$PELTO_CLASS" --except "$WIN" | head -n 1)"
  # "終了" is the last entry, at the bottom of the menu.
  ex=$((mx + mw / 2)) ey=$((my + mh - 10))
  xdotool mousemove "$ex" "$ey"
  sleep 0.2
  xdotool mouseup 3
  still_open "a right press dragged over 終了 and released there"
  xdotool click 3
  still_open "a right click on 終了"
  start=$(date +%s%N)
  xdotool click 1
  wait_for 5 "a left click on 終了 to end pelto" test -e "$E2E_OUT/pelto.rc"
  expect_clean_exit "a left click on 終了" "$start"
}
still_open() {
  sleep 0.5
  pelto_running || fail "$1 ended the program (status $(cat "$E2E_OUT/pelto.rc" 2>/dev/null))"
  menu_closed && fail "$1 closed the menu"
  ok "$1 chooses nothing: the menu stays open, pelto runs on"
}

# The version dialog: it opens centred on the screen, in front of the ants,
# asks to be moved and closed only, has no taskbar button, and the ants wait
# while it is open; OK, the keyboard and the close box close it, and the
# ants walk on from where they stood.
sc_dialog() {
  frame
  open_dialog
  check_dialog "first opening"
  frame "$E2E_OUT/dialog-1.ppm"
  frame_sound "with the dialog open"
  local paused=${F[placements]} start
  sleep 0.5
  frame "$E2E_OUT/dialog-2.ppm"
  [[ ${F[placements]} == "$paused" ]] || fail "an ant moved while the dialog was open: $paused -> ${F[placements]}"
  ok "no ant moves while the dialog is open (0.5 s)"
  # "OK" is 53x23 pixels at (205,8) of the client area.
  start=$(date +%s%N)
  xdotool mousemove --window "$DIALOG" 231 19 click 1
  wait_for 5 "OK to close the dialog" dialog_gone
  ok "OK closes the dialog"
  walked_on_from "after OK" "$paused" "$start"

  # Dragged away, it still opens centred the next time.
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
  if [[ -n $WM_PID ]]; then
    desk_close "$DIALOG"
    wait_for 5 "the close box to close the dialog" dialog_gone
    ok "the close box (the window manager's close request) closes it too"
  else
    xdotool key Escape
    wait_for 5 "Esc to close the dialog" dialog_gone
    say "note: no window manager, so no close box to try"
  fi
  count_ants 10
  ((ANTS_SEEN == 10)) || fail "ten ants expected after the dialog, saw at most $ANTS_SEEN"
  ok "still ten ants, walking"
}

dialog_geometry() { "$PELTO_PROBE" find --name 'バージョン情報' | head -n 1; }
# The dialog's frame as the desktop shows it, X Y W H: its client area
# widened by the window manager's _NET_FRAME_EXTENTS, or where it publishes
# none, the window manager's frame window (the root's child that holds it),
# border and all (bspwm frames the window with an X border of its own).
dialog_frame() {
  local l r t b
  read -r l r t b <<<"$(xprop -id "$DIALOG" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ,)"
  if [[ -n $b ]]; then
    echo $((DX - l)) $((DY - t)) $((DW + l + r)) $((DH + t + b))
    return
  fi
  xwininfo -id "$(top_level "$DIALOG")" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
    /^  Width/ {w = $NF} /^  Height/ {h = $NF} /^  Border width/ {b = $NF}
    END {print x, y, w + 2 * b, h + 2 * b}'
}
dialog_moved() { [[ $(dialog_geometry | cut -d' ' -f2-3) != "$DX $DY" ]]; }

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

check_dialog() {
  local what=$1 fx fy fw fh cx2 cy2
  read -r fx fy fw fh <<<"$(dialog_frame)"
  # Twice the centre, to stay in whole numbers: the whole window's, frame
  # and all, as a centred window is on Windows.
  cx2=$((2 * fx + fw)) cy2=$((2 * fy + fh))
  ((cx2 >= SCREEN_W - 3 && cx2 <= SCREEN_W + 3)) ||
    fail "$what: the dialog (frame ${fw}x${fh}+${fx}+${fy}) is not centred across the screen (${SCREEN_W} wide)"
  ((cy2 >= SCREEN_H - 3 && cy2 <= SCREEN_H + 3)) ||
    fail "$what: the dialog (frame ${fw}x${fh}+${fx}+${fy}) is centred at y=$((cy2 / 2)), not on the screen's centre ($((SCREEN_H / 2)); the work area's is $((WORK_H / 2)))"
  ok "$what: 'バージョン情報' opens centred on the whole screen (frame ${fw}x${fh}+${fx}+${fy}, client area ${DW}x${DH}+${DX}+${DY})"
  local above dialog_at ants_at
  above=$(xprop -id "$DIALOG" _NET_WM_STATE)
  [[ $above == *_NET_WM_STATE_ABOVE* ]] || fail "$what: the dialog is not topmost: $above"
  dialog_at=$(stack_index "$DIALOG") ants_at=$(stack_index "$WIN")
  if ((dialog_at >= 0 && ants_at >= 0)); then
    ((dialog_at > ants_at)) || fail "$what: the dialog stacks below the ants (stacking index $dialog_at, ants $ants_at)"
    ok "$what: it is topmost and stacks in front of the ants' window"
  fi
  # Motif hints: functions MOVE 4 and CLOSE 32 only; decorations border 2,
  # title 8, menu 16, without the resize handles 4 and the minimize 32 and
  # maximize 64 boxes.
  local mwm flags functions decorations actions
  mwm=$(xprop -id "$DIALOG" _MOTIF_WM_HINTS | sed 's/.*= //; s/,//g')
  read -r flags functions decorations _ <<<"$mwm"
  ((flags == 3 && functions == 0x24 && decorations == 0x1a)) ||
    fail "$what: the dialog asks for more than moving and closing (_MOTIF_WM_HINTS $mwm)"
  actions=$(xprop -id "$DIALOG" _NET_WM_ALLOWED_ACTIONS 2>/dev/null || true)
  if [[ $actions == *"= "* ]]; then
    [[ $actions == *_NET_WM_ACTION_MOVE* && $actions == *_NET_WM_ACTION_CLOSE* ]] ||
      fail "$what: the window manager does not let the dialog be moved and closed: $actions"
    [[ $actions != *_NET_WM_ACTION_RESIZE* && $actions != *_NET_WM_ACTION_MAXIMIZE* ]] ||
      fail "$what: the window manager lets the dialog be resized or maximized: $actions"
  fi
  ok "$what: it asks to be moved and closed only (${actions#*= })"
  # Minimized, the dialog would have no way back and keep the ants waiting,
  # so the program takes it back at once.
  if [[ $actions == *_NET_WM_ACTION_MINIMIZE* ]]; then
    xdotool windowminimize "$DIALOG"
    sleep 0.5  # the request acted on first
    wait_for 5 "$what: minimized, the dialog to be shown again" viewable "$DIALOG"
    wait_for 5 "$what: minimized, the dialog to be no longer iconic" sh -c "xprop -id $DIALOG WM_STATE | grep -q 'window state: Normal'"
    ok "$what: a minimize request leaves it on the screen"
  fi
  wait_for 5 "the task list to show no button for the dialog" tasks_unchanged
}

# On every workspace: the window is on all of them, and the ants show on
# another one.
# (An unmanaged window belongs to no workspace: it shows on all of them.)
on_every_workspace() { ! managed || [[ $(xprop -id "$WIN" _NET_WM_DESKTOP) == *"= 4294967295" || $(wm_state) == *_NET_WM_STATE_STICKY* ]]; }
sc_workspaces() {
  wait_for 5 "the window to be on every workspace: $(xprop -id "$WIN" _NET_WM_DESKTOP), $(wm_state)" on_every_workspace
  desk_workspace 1
  wait_for 5 "the window to be shown on the second workspace" viewable "$WIN"
  count_ants 10
  ((ANTS_SEEN > 0)) || fail "no ant to be seen on the second workspace"
  ok "on the second workspace: shown, ${ANTS_SEEN} ants"
  desk_workspace 0
  wait_for 5 "the window to be shown on the first workspace again" viewable "$WIN"
  kept "back on the first workspace"
}

# Default close box: a pager's _NET_CLOSE_WINDOW request, which the window
# manager passes on as WM_DELETE_WINDOW.
desk_close() { wmctrl -i -c "$1"; }

# Default workspace switch: a pager's _NET_CURRENT_DESKTOP request.
desk_workspace() {
  wmctrl -s "$1"
  wait_for 5 "workspace $(($1 + 1)) to be current" current_desktop_is "$1"
}

# Another client unmaps the window and maps it again, or asks for it to be
# iconified: it comes straight back as it was.
sc_remap() {
  xdotool windowunmap "$WIN"
  wait_for 5 "the window to be unmapped" sh -c "! xwininfo -id $WIN | grep -q IsViewable"
  xdotool windowmap "$WIN"
  kept "unmapped and mapped again by another client"
  xdotool windowminimize "$WIN"
  sleep 0.5
  kept "after an iconify request"
}

# The window manager replaced by a new one, then killed and started again:
# the window is adopted afresh, as it was.
sc_wm_restart() {
  local old=$WM_PID check
  if declare -F desk_wm_replace >/dev/null; then
    check=$(wm_check_window)
    desk_wm_replace
    wait_for 20 "the new window manager to manage the screen" wm_replaced "$check"
    wait_for 20 "the replaced window manager to leave" gone "$old"
    wait "$old" 2>/dev/null || true
    forget_pid "$old"
    kept "after the window manager was replaced"
    old=$WM_PID
  fi
  check=$(wm_check_window)
  kill -KILL "$old"
  wait "$old" 2>/dev/null || true
  forget_pid "$old"
  # The server may give the next client the same window numbers.
  wait_for 5 "the killed window manager's windows to go" sh -c "! xwininfo -id $check >/dev/null 2>&1"
  desk_wm_start
  wait_for 20 "the window manager to manage the screen again" wm_replaced none
  kept "after the window manager was killed and started again"
}
# The window manager's check window; another, existing one once a new
# window manager has taken over.
wm_check_window() { xprop -root _NET_SUPPORTING_WM_CHECK | sed -n 's/.*# //p'; }
wm_replaced() {
  local now
  now=$(wm_check_window)
  [[ -n $now && $now != "$1" ]] && xwininfo -id "$now" >/dev/null 2>&1
}
gone() {
  local st
  st=$(ps -o stat= -p "$1" 2>/dev/null || true)
  [[ -z $st || $st == Z* ]]
}

# A click on an ant as a person's (held 150 ms on a foot while the ants walk
# on) ends the program with status 0 within a second, leaving no window.
sc_exit() {
  count_ants 10
  local start at
  start=$(date +%s%N)
  at=$("$PELTO_PROBE" press "$WIN" 1 --leg --hold 150) || fail "found no ant's foot to click"
  wait_for 5 "pelto to end after a 150 ms click on a foot at $at" test -e "$E2E_OUT/pelto.rc"
  expect_clean_exit "a 150 ms click on a foot ($at)" "$start"
}

# ---- the scenarios on a Wayland compositor ---------------------------------------
# The same scenarios where the probes see and press through the compositor
# (../wayland/lib.sh): its screenshots, its pointer, a native Wayland window
# beneath the ants.

wl_sc_ants() { wl_check_window; }
wl_sc_clickthrough() {
  wl_check_native_through
  wl_check_x11_beneath
}
# An X11 window over the screen's lower half, activated by the compositor
# when it maps and clicked into: the ants stay clean on top of it.
wl_sc_on_top() {
  catcher_start 0 $((SCREEN_H / 2)) "$SCREEN_W" $((SCREEN_H - SCREEN_H / 2))
  click $((SCREEN_W / 2)) $((SCREEN_H / 2 + 40)) 2
  wait_catch 5 || fail "the click into the X11 window did not reach it"
  ants_clean "over an activated X11 window" 10 --rows $((WORK_H - 40))
}
# A right press opens the menu; a click beside the ants on their row closes
# it, and so does a click on the native window, which does not get it.
wl_sc_menu() {
  wl_check_menu
  wl_check_menu_outside
}
wl_sc_menu_buttons() { wl_check_menu_choice; }
wl_sc_exit() { wl_check_exit; }
