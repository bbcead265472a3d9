#!/usr/bin/env bash
# run.sh DESKTOP: every scenario of scenarios.sh on one desktop of the
# matrix (desktops/DESKTOP.sh), on a server of its own (an X server, or a
# Wayland compositor run headless). One program start serves the scenarios
# in turn; after a scenario that failed or ended it, the next starts on a
# fresh one. Each scenario ends as one of
#   pass / n/a: reason (the desktop cannot offer it) / known failure: reason
#   (listed in known-failures) / FAIL
# and the run fails on any FAIL, and on a listed known failure that passes
# (but for one listed as failing only "sometimes", a race in the program).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
desk=${1:?usage: run.sh DESKTOP}
[[ -e $here/desktops/$desk.sh ]] || { echo "run.sh: no desktop $desk in $here/desktops" >&2; exit 2; }
source "$here/../lib.sh"
source "$here/parts.sh"
source "$here/scenarios.sh"

declare -A NA=()  # scenario -> why this desktop cannot offer it
DESK_TASKS=''     # X,Y,W,H of the panel's task list, where it has one
DESK_SIZE=1280x720
WM_PID=''
source "$here/desktops/$desk.sh"

# known_failure SCENARIO: the listed reason, if any.
known_failure() {
  awk -v d="$desk" -v s="$1" '$1 == d && $2 == s { $1 = ""; $2 = ""; sub(/^ +/, ""); print; exit }' \
    "$here/known-failures"
}

# Takes in what a scenario started or ended that outlives it (a window
# manager started again).
adopt() {
  local p
  if [[ -s $E2E_OUT/forgotten.pids ]]; then
    for p in $(cat "$E2E_OUT/forgotten.pids"); do forget_pid "$p"; done
  fi
  if [[ -s $E2E_OUT/kept.pids ]]; then
    for p in $(cat "$E2E_OUT/kept.pids"); do E2E_PIDS+=("$p"); done
  fi
  [[ -s $E2E_OUT/wm.pid ]] && WM_PID=$(cat "$E2E_OUT/wm.pid")
  rm -f "$E2E_OUT/forgotten.pids" "$E2E_OUT/kept.pids" "$E2E_OUT/wm.pid"
}

# wm_adopt PID: the window manager now running; it outlives the scenario
# that started it.
wm_adopt() {
  WM_PID=$1
  if [[ -n ${E2E_SCENARIO:-} ]]; then
    echo "$1" >>"$E2E_OUT/kept.pids"
    echo "$1" >"$E2E_OUT/wm.pid"
  else
    E2E_PIDS+=("$1")
  fi
}

pelto_stop() {
  [[ -n ${PELTO_PID:-} ]] || return 0
  local rc=$E2E_OUT/pelto.rc end=$((SECONDS + 5))
  [[ ${DESK_KIND:-x11} == wayland ]] && rc=$RUN/pelto.rc
  # Ended already, its number may be another process's by now.
  [[ -e $rc ]] || kill "$PELTO_PID" 2>/dev/null || true
  while [[ ! -e $rc ]] && ((SECONDS < end)); do sleep 0.05; done
  forget_pid "$PELTO_PID"
  PELTO_PID=''
}

# The program as a scenario expects it: running, its menu and dialog shut.
pelto_fresh() {
  if [[ ${DESK_KIND:-x11} == wayland ]]; then
    [[ -n ${PELTO_PID:-} ]] && pelto_alive && [[ -z $(menus) ]] && return 0
    pelto_stop
    wl_pelto_start
    return 0
  fi
  # The window may have been made anew for a new compositing manager.
  [[ -n ${PELTO_PID:-} ]] && pelto_running 2>/dev/null && WIN=$(ants_window) && [[ -n $WIN ]] &&
    menu_closed && dialog_gone && return 0
  pelto_stop
  pelto_start "$E2E_OUT"
}

PELTO_PID=''
case ${DESK_KIND:-x11} in
x11)
  e2e_init "matrix-$desk"
  # Window managers and panels keep their settings under HOME too.
  export HOME=$E2E_OUT/home
  mkdir -p "$HOME"
  say "desktop: $DESK_INFO"
  xserver_start "$DESK_SIZE" "$E2E_OUT"
  desk_up "$E2E_OUT"
  xsetroot -solid "$E2E_BG"
  WORK_H=$(desktop_work_h)
  if ((WORK_H < SCREEN_H)); then
    # Painted: more than one colour, or for a plain panel (DESK_PLAIN_PANEL)
    # not the root's. Taken once the whole screen stays so: a compositing
    # manager's first pictures may lack the panel it showed a moment ago.
    plain=()
    [[ -n ${DESK_PLAIN_PANEL:-} ]] && plain=(--not "${E2E_BG#\#}")
    wait_for 10 "the panel to be painted" "$PELTO_PROBE" settled "$WORK_H" $((SCREEN_H - 1)) "${plain[@]}" --save "$E2E_OUT/base.ppm"
  else
    "$PELTO_PROBE" snap "$E2E_OUT/base.ppm"
  fi
  ;;
wayland)
  # The compositor and its clients run as a user of the test's own, and are
  # seen and driven through the compositor (../wayland/lib.sh).
  source "$here/../wayland/lib.sh"
  wl_init "matrix-$desk"
  say "desktop: $DESK_INFO"
  desk_up
  wl_desktop
  ;;
none)
  # Nothing here can be checked: every scenario says why.
  e2e_init "matrix-$desk"
  say "desktop: $DESK_INFO"
  ;;
esac
say "screen ${SCREEN_W:-?}x${SCREEN_H:-?}, work area height ${WORK_H:-?}"

failed=()
known=()
for sc in "${SCENARIOS[@]}"; do
  reason=$(known_failure "$sc")
  if [[ -n ${NA[$sc]:-} ]]; then
    say "n/a: $desk $sc: ${NA[$sc]}"
    [[ -z $reason ]] || failed+=("$sc (listed as a known failure, but the desktop cannot offer it)")
    continue
  fi
  say "-- $desk $sc"
  scenario=sc_$sc
  [[ ${DESK_KIND:-x11} == wayland ]] && scenario=wl_sc_$sc
  declare -F "$scenario" >/dev/null || { say "FAIL: no scenario $scenario"; failed+=("$sc"); continue; }
  pelto_fresh
  rc=0
  set +e
  (
    set -e
    E2E_SCENARIO=$sc
    E2E_SCENARIO_PID=$BASHPID
    E2E_PIDS=()
    trap 'desktop_stop' EXIT
    "$scenario"
  )
  rc=$?
  set -e
  adopt
  if ((rc == 0)); then
    if [[ $reason == sometimes\ * ]]; then
      say "pass: $desk $sc (listed as failing sometimes: ${reason#sometimes })"
    elif [[ -n $reason ]]; then
      say "FAIL: $desk $sc passes but is listed as a known failure ($reason): take it off the list"
      failed+=("$sc (passes, but is listed as a known failure)")
    else
      say "pass: $desk $sc"
    fi
  else
    if [[ -n $reason ]]; then
      say "known failure: $desk $sc: $reason"
      known+=("$sc")
    else
      say "FAIL: $desk $sc"
      failed+=("$sc")
    fi
    # The next scenario starts from a sound desktop: a fresh program, and
    # the window manager back if the scenario left it gone.
    pelto_stop
    if [[ -n $WM_PID ]] && ! kill -0 "$WM_PID" 2>/dev/null; then
      desk_wm_start
      wait_for 20 "the window manager to manage the screen again" wm_running
    fi
  fi
done
pelto_stop

say "matrix $desk: ${#failed[@]} failed${failed[*]:+ (${failed[*]})}, ${#known[@]} known failures${known[*]:+ (${known[*]})}"
if ((${#failed[@]} > 0)); then
  E2E_STATUS=1
  exit 1
fi
