#!/usr/bin/env bash
# The window keeps what it is whatever other clients do to it: it shows on
# every virtual desktop; unmapped and mapped again by another client, or
# adopted by a new window manager, it is again topmost, out of the taskbar
# and undecorated; iconified, it comes straight back.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init window_state
desktop_start 1280x720 "$E2E_OUT"
pelto_start "$E2E_OUT"

wm_state() { xprop -id "$WIN" _NET_WM_STATE; }
state_kept() {
  local s
  s=$(wm_state)
  # openbox has no _NET_WM_STATE_STICKY: desktop 0xFFFFFFFF is every desktop.
  [[ $s == *_NET_WM_STATE_ABOVE* && $s == *_NET_WM_STATE_SKIP_TASKBAR* ]] &&
    [[ $(xprop -id "$WIN" _NET_WM_DESKTOP) == *"= 4294967295" ]]
}
viewable() { xwininfo -id "$WIN" | grep -q 'Map State: IsViewable'; }
undecorated() {
  [[ $(xprop -id "$WIN" _NET_FRAME_EXTENTS) == *"= 0, 0, 0, 0" ]] &&
    [[ $(xwininfo -frame -id "$WIN" | awk '/^  Width/ {w=$NF} /^  Height/ {h=$NF} END {print w, h}') == "$SCREEN_W $WORK_H" ]]
}
# kept WHAT: topmost, skip-taskbar, sticky, undecorated, shown, no taskbar
# button, and the ants on screen.
kept() {
  local what=$1
  wait_for 5 "$what: the window to be shown" viewable
  wait_for 5 "$what: above, skip-taskbar, on every desktop ($(wm_state))" state_kept
  wait_for 5 "$what: undecorated" undecorated
  wait_for 5 "$what: no taskbar button" panel_empty
  count_ants 10
  ((ANTS_SEEN > 0)) || fail "$what: no ant to be seen"
  ok "$what: shown, ${ANTS_SEEN} ants, $(wm_state | sed 's/.*= //'), on every desktop, undecorated, no taskbar button"
}

kept "at start"

desktops=$(xprop -root _NET_NUMBER_OF_DESKTOPS | sed 's/.*= //')
((desktops > 1)) || fail "control failed: openbox offers $desktops desktop(s)"
wmctrl -s 1
wait_for 5 "desktop 2 to be current" sh -c "xprop -root _NET_CURRENT_DESKTOP | grep -q '= 1$'"
# (tint2 marks the other desktop as current: its strip is not the bare one.)
wait_for 5 "the window to be shown on desktop 2" viewable
count_ants 10
((ANTS_SEEN > 0)) || fail "no ant to be seen on desktop 2"
ok "on desktop 2: shown, ${ANTS_SEEN} ants"
wmctrl -s 0
wait_for 5 "desktop 1 to be current" sh -c "xprop -root _NET_CURRENT_DESKTOP | grep -q '= 0$'"

xdotool windowunmap "$WIN"
wait_for 5 "the window to be unmapped" sh -c "! xwininfo -id $WIN | grep -q IsViewable"
xdotool windowmap "$WIN"
kept "unmapped and mapped again by another client"

xdotool windowminimize "$WIN"
sleep 0.5
kept "after an iconify request"

openbox --replace --sm-disable >>"$E2E_OUT/openbox.log" 2>&1 &
wm=$!
E2E_PIDS+=("$wm")
sleep 1
wait_for 20 "the new openbox to manage the screen" wm_running
# The replaced one leaves (a zombie until reaped).
gone() { local st; st=$(ps -o stat= -p "$1" 2>/dev/null || true); [[ -z $st || $st == Z* ]]; }
wait_for 10 "the replaced openbox to leave" gone "$WM_PID"
wait "$WM_PID" 2>/dev/null || true
forget_pid "$WM_PID"
kept "after the window manager was replaced"

# Killed outright, then started again: the window goes back to the root
# and is adopted afresh.
kill -KILL "$wm"
wait "$wm" 2>/dev/null || true
forget_pid "$wm"
sleep 0.5
openbox --sm-disable >>"$E2E_OUT/openbox.log" 2>&1 &
E2E_PIDS+=($!)
sleep 1
wait_for 20 "openbox to manage the screen again" wm_running
kept "after the window manager was killed and started again"

pelto_running || fail "pelto ended (status $(cat "$E2E_OUT/pelto.rc" 2>/dev/null))"
