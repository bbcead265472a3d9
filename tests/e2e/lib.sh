# Shared by the end-to-end tests, scripts/demo and bench/whole_process.sh:
# a virtual desktop (Xvfb, openbox, a tint2 panel reserving a strip at the
# bottom, a plain blue root), the real program on it, and the small steps the
# checks are made of. Source it; it starts nothing by itself.
#
# Every process is started here and remembered by its pid; desktop_stop (run
# from the EXIT trap) ends exactly those, nothing by name.

E2E_BG='#3a6ea5'         # the bare desktop's colour
E2E_PANEL=30             # tint2's default panel height, reserved at the bottom
E2E_PIDS=()              # what we started, in order
E2E_STATUS=0
E2E_KEEP=0               # 1: keep $E2E_OUT even if everything passed
PELTO_CLASS=pelto        # the ants' window's WM_CLASS (Wine's: pelto.exe)

say() { printf '%s\n' "$*"; }
ok() { printf 'ok:   %s\n' "$*"; }

# Saves what the screen shows now, keeps every picture taken so far as PNG,
# and ends the test.
fail() {
  printf 'FAIL: %s\n' "$*"
  E2E_STATUS=1
  if [[ -n ${DISPLAY:-} && -n ${E2E_OUT:-} && -n ${PELTO_PROBE:-} ]]; then
    "$PELTO_PROBE" snap "$E2E_OUT/at-failure${E2E_SCENARIO:+-$E2E_SCENARIO}.ppm" 2>/dev/null || true
  fi
  exit 1
}

# Waits until a command succeeds, polling; fails the test on timeout.
#   wait_for SECONDS WHAT command args...
wait_for() {
  local limit=$1 what=$2
  shift 2
  local end=$((SECONDS + limit))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < end)) || fail "timed out after ${limit}s waiting for $what"
    sleep 0.05
  done
}

# The test's own folder for pictures and logs, and the cleanup trap.
e2e_init() {
  local name=$1
  : "${PELTO:?PELTO must name the pelto binary}"
  : "${PELTO_PROBE:?PELTO_PROBE must name the pelto_e2e_probe binary}"
  E2E_OUT=${PELTO_E2E_OUT:-/tmp/pelto-e2e}/$name
  rm -rf "$E2E_OUT"
  mkdir -p "$E2E_OUT"
  trap e2e_finish EXIT
  say "== e2e $name (pictures and logs: $E2E_OUT)"
}

e2e_finish() {
  local rc=$?
  ((rc == 0)) || E2E_STATUS=1
  desktop_stop
  if ((E2E_STATUS != 0)); then
    local f
    for f in "$E2E_OUT"/*.ppm; do
      [[ -e $f ]] && convert "$f" "${f%.ppm}.png" 2>/dev/null && rm -f "$f"
    done
    say "e2e: FAILED; screenshots and logs kept in $E2E_OUT"
    exit 1
  fi
  if ((E2E_KEEP == 0)); then rm -rf "$E2E_OUT"; fi
  say "e2e: passed"
}

# Ends what we started, newest first, each by its own pid.
desktop_stop() {
  local i pid
  for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
    pid=${E2E_PIDS[i]}
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${E2E_PIDS[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  E2E_PIDS=()
}

# desktop_start WIDTHxHEIGHT DIR: Xvfb on a display number it picks itself,
# openbox, tint2 with its stock configuration (a 30-pixel bottom panel that
# reserves its strip), then the root colour (after openbox, which paints the
# root black). Sets DISPLAY, SCREEN_W, SCREEN_H, WORK_H, WM_PID and writes the bare
# desktop to DIR/base.ppm when the probe is there.
desktop_start() {
  local dir=$2
  xserver_start "$1" "$dir"
  openbox_start "$dir"
  # E2E_COMPOSITOR=1: a compositing manager draws the screen. Before the
  # panel: tint2 restarts itself when a compositor comes, and its strip and
  # the work area are gone for that moment.
  if [[ -n ${E2E_COMPOSITOR:-} ]]; then
    xcompmgr >"$dir/xcompmgr.log" 2>&1 &
    E2E_COMPOSITOR_PID=$!
    E2E_PIDS+=($!)
    wait_for 10 "xcompmgr to take the screen" compositor_running
  fi
  panel_start "$dir"
  WORK_H=$(work_area_height)
  xsetroot -solid "$E2E_BG"
  if [[ -n ${PELTO_PROBE:-} ]]; then
    wait_for 10 "tint2 to paint its panel" panel_painted
    "$PELTO_PROBE" snap "$dir/base.ppm"
  fi
}

# xserver_start WIDTHxHEIGHT DIR: the X server alone, with its own config
# and runtime folders under DIR. Sets DISPLAY, SCREEN_W and SCREEN_H.
xserver_start() {
  local size=$1 dir=$2 fifo n
  mkdir -p "$dir/config" "$dir/runtime"
  chmod 700 "$dir/runtime"
  export XDG_CONFIG_HOME=$dir/config XDG_RUNTIME_DIR=$dir/runtime
  fifo=$dir/displayfd
  rm -f "$fifo"
  mkfifo "$fifo"
  # -displayfd: the server takes the first free display number and tells us,
  # so tests running side by side never fight over one.
  # E2E_SECOND_SCREEN=1: the desktop is the second screen of a two-screen
  # server (DISPLAY=:N.1), the first one smaller.
  local screens=(-screen 0 "${size}x24")
  [[ -n ${E2E_SECOND_SCREEN:-} ]] && screens=(-screen 0 640x480x24 -screen 1 "${size}x24")
  # E2E_NO_SHM=1: a server without shared memory, as a remote display is.
  local extensions=()
  [[ -n ${E2E_NO_SHM:-} ]] && extensions=(-extension MIT-SHM)
  Xvfb -displayfd 3 "${screens[@]}" "${extensions[@]}" -nolisten tcp -noreset 3>"$fifo" >"$dir/xvfb.log" 2>&1 &
  E2E_PIDS+=($!)
  read -r -t 20 n <"$fifo" || fail "Xvfb did not start (see $dir/xvfb.log)"
  rm -f "$fifo"
  export DISPLAY=:$n${E2E_SECOND_SCREEN:+.1}
  # E2E_RESIZABLE=1: the desktop is a Xephyr inside that Xvfb, whose screen
  # xrandr can resize (Xvfb's own RandR offers one size only).
  if [[ -n ${E2E_RESIZABLE:-} ]]; then
    mkfifo "$fifo"
    Xephyr -displayfd 3 -screen "$size" -resizeable -nolisten tcp -noreset 3>"$fifo" >"$dir/xephyr.log" 2>&1 &
    E2E_PIDS+=($!)
    read -r -t 20 n <"$fifo" || fail "Xephyr did not start (see $dir/xephyr.log)"
    rm -f "$fifo"
    export DISPLAY=:$n
  fi
  SCREEN_W=${size%x*}
  SCREEN_H=${size#*x}
}

# openbox_start DIR: openbox on the display, managing it. Sets WM_PID.
openbox_start() {
  openbox --sm-disable >>"$1/openbox.log" 2>&1 &
  WM_PID=$!
  E2E_PIDS+=("$WM_PID")
  wait_for 20 "openbox to manage the screen" wm_running
}

# forget_pid PID: a process of ours that has ended; desktop_stop leaves its
# number alone (another process may have it by then).
forget_pid() {
  local i
  # From a scenario's subshell, the runner forgets it too.
  [[ -n ${E2E_SCENARIO:-} ]] && echo "$1" >>"$E2E_OUT/forgotten.pids"
  for i in "${!E2E_PIDS[@]}"; do [[ ${E2E_PIDS[i]} == "$1" ]] && unset 'E2E_PIDS[i]'; done
  E2E_PIDS=("${E2E_PIDS[@]}")
}

# panel_start DIR / panel_stop: tint2 started, or ended and its strip given
# back to the work area. PANEL_PID is the running one.
panel_start() {
  tint2 -c /etc/xdg/tint2/tint2rc >>"$1/tint2.log" 2>&1 &
  PANEL_PID=$!
  E2E_PIDS+=("$PANEL_PID")
  wait_for 20 "tint2 to reserve its strip" work_area_reserved
}
panel_stop() {
  kill "$PANEL_PID" && wait "$PANEL_PID" 2>/dev/null || true
  forget_pid "$PANEL_PID"
  wait_for 20 "the work area to take the panel's strip back" work_area_is "$SCREEN_H"
}
work_area_is() { [[ $(work_area_height) == "$1" ]]; }

# The bare desktop without a panel: the root's colour only.
bare_base() { convert -size "${SCREEN_W}x${SCREEN_H}" "xc:$E2E_BG" -depth 8 "$1"; }

# x y width height of the window, as the X server has it.
window_geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /^  Width/ {w=$NF} /^  Height/ {h=$NF} END {print x, y, w, h}'
}
window_at() { [[ $(window_geometry "$1") == "$2" ]]; }

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
# xcompmgr draws the root in its own grey once it composites the screen.
compositor_running() { [[ $("$PELTO_PROBE" pixel 1 1) == 808080 ]]; }
work_area_height() { xprop -root _NET_WORKAREA | sed -E 's/.*= ([0-9]+), ([0-9]+), ([0-9]+), ([0-9]+).*/\4/'; }
work_area_reserved() { [[ $(work_area_height) == $((SCREEN_H - E2E_PANEL)) ]]; }
# The panel is painted once its rows show more than one colour (the clock)
# and stop changing.
panel_painted() {
  "$PELTO_PROBE" settled "$WORK_H" $((SCREEN_H - 1))
}

# Starts the real program in the background. PELTO_PID is its pid; when it
# ends, $dir/pelto.rc holds its exit status and $dir/pelto.end the time
# (nanoseconds). Sets WIN to its window once the first frame is shown.
pelto_start() {
  local dir=$1
  rm -f "$dir/pelto.rc" "$dir/pelto.end" "$dir/pelto.pid"
  # PELTO_RUNNER: what runs the program (wine, for the Windows build).
  (
    ${PELTO_RUNNER:-} "$PELTO" >"$dir/pelto.log" 2>&1 &
    echo $! >"$dir/pelto.pid"
    wait $!
    rc=$?
    date +%s%N >"$dir/pelto.end"
    echo "$rc" >"$dir/pelto.rc"
  ) &
  E2E_PIDS+=($!)
  wait_for 10 "pelto to start" test -s "$dir/pelto.pid"
  PELTO_PID=$(cat "$dir/pelto.pid")
  E2E_PIDS+=("$PELTO_PID")
  local end=$((SECONDS + 20)) line
  until line=$("$PELTO_PROBE" find --class "$PELTO_CLASS" --name Form1 2>/dev/null | head -n 1) && [[ -n $line ]]; do
    [[ -e $dir/pelto.rc ]] && fail "pelto ended at start with status $(cat "$dir/pelto.rc") (see $dir/pelto.log)"
    ((SECONDS < end)) || fail "no window 'Form1' of class $PELTO_CLASS after 20s"
    sleep 0.05
  done
  WIN=${line%% *}
}

pelto_running() { [[ ! -e $E2E_OUT/pelto.rc ]] && kill -0 "$PELTO_PID" 2>/dev/null; }

# frame [SAVE.ppm]: one instant of the screen and the window's shape, judged
# by the probe; its key=value facts land in the array F. An instant in which
# the window has its new shape but not yet its new picture (the shape goes
# first), or in which the window manager's frame has not yet followed the
# shape, is looked at for stray colours and then taken again: such instants
# last a millisecond or so of each tick. TRANSITIONS counts them.
declare -A F
TRANSITIONS=0
frame() {
  local line kv try
  local save=()
  [[ -n ${1:-} ]] && save=(--save "$1")
  ((${E2E_COMPOSITED:-0})) && save+=(--shadows 40)
  for try in $(seq 1 30); do
    line=$("$PELTO_PROBE" frame "$WIN" --base "$E2E_OUT/base.ppm" "${save[@]}") || fail "probe frame failed"
    F=()
    for kv in $line; do F[${kv%%=*}]=${kv#*=}; done
    FRAME_LINE=$line
    # E2E_COMPOSITED=1: a compositing manager draws the screen a moment
    # after the server changes it (a closed menu fades out), so black may
    # still show where the shape has moved on, and a window just gone.
    ((F[nonblack] == 0 || ${E2E_COMPOSITED:-0})) || fail "${F[nonblack]} pixels differ from the desktop and are not black ($line)"
    ((F[outside] == 0 || ${E2E_COMPOSITED:-0})) || fail "${F[outside]} pixels show outside the window's (and its frame's) shape ($line)"
    ((F[frame_lag] == 0 && F[shape_not_diff] == 0 && F[outside] == 0 && F[nonblack] == 0)) && return 0
    TRANSITIONS=$((TRANSITIONS + 1))
    # A compositing manager needs the server ungrabbed for a while to
    # catch up.
    if ((${E2E_COMPOSITED:-0})); then sleep 0.1; else sleep 0.01; fi
  done
  fail "30 frames in a row showed the window's shape and picture out of step ($line)"
}

# A frame as the ants' window must always look: only black pixels differ
# from the bare desktop, only inside the window's shape, every one of them
# part of an ant standing on the ground line.
frame_sound() {
  local what=$1
  ((F[nonblack] == 0)) || fail "$what: ${F[nonblack]} pixels differ from the desktop and are not black ($FRAME_LINE)"
  ((F[diff_not_shape] == 0)) || fail "$what: ${F[diff_not_shape]} pixels show outside the window's shape ($FRAME_LINE)"
  ((F[uncovered] == 0)) || fail "$what: ${F[uncovered]} black pixels belong to no ant on the ground line ($FRAME_LINE)"
  if ((F[ants] > 0)); then
    ((${F[rows]%%..*} >= WORK_H - 34)) ||
      fail "$what: ant pixels start above the ants' strip: rows ${F[rows]}, strip $((WORK_H - 34))..$((WORK_H - 1))"
    [[ ${F[rows]##*..} == $((WORK_H - 1)) ]] ||
      fail "$what: the lowest ant row is ${F[rows]##*..}, not the work area's last row $((WORK_H - 1)) ($FRAME_LINE)"
  fi
}

# Opens the popup menu with a right press on an ant pixel; POPUP is the
# menu's window. Retries if a press finds no ant (all off screen), and
# presses once more, as a person would, if the first opened nothing: a
# window manager that holds presses for its own bindings replays them
# against the shapes of that moment, and on a busy machine the ant may have
# walked off the pixel by then.
menu_open() {
  local tries at pressed=0
  for tries in 1 2 3 4 5; do
    if at=$("$PELTO_PROBE" press "$WIN" 3); then
      pressed=$((pressed + 1))
      local end=$((SECONDS + 3))
      while ((SECONDS < end)); do
        POPUP=$("$PELTO_PROBE" popups --class "$PELTO_CLASS" --except "$WIN" | head -n 1)
        if [[ -n $POPUP ]]; then
          MENU_AT=$at
          return 0
        fi
        sleep 0.05
      done
      ((pressed < 2)) || fail "two right presses on ant pixels, the last at $at, opened no menu"
    fi
    sleep 0.2
  done
  fail "found no ant pixel to press in 5 tries"
}

menu_closed() { [[ -z $("$PELTO_PROBE" popups --class "$PELTO_CLASS" --except "$WIN") ]]; }

# Chooses an ant count through the menu with the keyboard: the first entry
# "数" opens its submenu, whose entries are １匹 ５匹 １０匹 ２０匹 ３０匹.
choose_count() {
  local n=$1 i downs
  case $n in 1) downs=0 ;; 5) downs=1 ;; 10) downs=2 ;; 20) downs=3 ;; 30) downs=4 ;; *) fail "no menu entry for $n ants" ;; esac
  menu_open
  xdotool key Down Right
  wait_for 5 "the submenu 数 to open" popups_at_least 2
  for ((i = 0; i < downs; i++)); do xdotool key Down; done
  xdotool key Return
  wait_for 5 "the menu to close" menu_closed
}

popups_at_least() { (($("$PELTO_PROBE" popups --class "$PELTO_CLASS" --except "$WIN" | wc -l) >= $1)); }

# The largest number of ants seen in SAMPLES frames a tick or two apart (an
# ant may hide behind others or stand off screen for a moment in a single
# frame); every frame must be sound and none may show more than EXPECTED.
count_ants() {
  local expected=$1 samples=${2:-12} i best=0
  for ((i = 0; i < samples; i++)); do
    frame
    frame_sound "with $expected ants, frame $i"
    ((F[ants] <= expected)) || { frame "$E2E_OUT/too-many.ppm"; fail "frame $i shows ${F[ants]} ants, more than $expected ($FRAME_LINE)"; }
    ((F[ants] > best)) && best=${F[ants]}
    ((best == expected)) && break
    sleep 0.07
  done
  ANTS_SEEN=$best
}

# placements_near A B PIXELS [WIDTH]: every ant of B stands within PIXELS of
# an ant of A with the same walking direction (frames 0-2 and 6-8 walk left),
# or of any ant of A where either overlaps another ant of its own list: two
# ants drawn over each other may be told apart either way round;
# with WIDTH, also across the wrap at the screen's edges, and an ant of B
# within PIXELS of an edge needs none (it may have been off the screen in A,
# or be off it by now: a left walker comes in at WIDTH and leaves past -25,
# a right walker comes in at -10 and leaves past WIDTH).
placements_near() {
  awk -v a="$1" -v b="$2" -v tol="$3" -v width="${4:-0}" 'BEGIN {
    n = split(a, pa, ","); m = split(b, pb, ",")
    if (a == "-" || b == "-") exit (a == b ? 0 : 1)
    for (i = 1; i <= n; i++) { split(pa[i], p, ":"); xa[i] = p[1] }
    for (j = 1; j <= m; j++) { split(pb[j], q, ":"); xb[j] = q[1] }
    for (i = 1; i <= n; i++) for (k = 1; k <= n; k++)
      if (k != i && xa[k] - xa[i] < 27 && xa[i] - xa[k] < 27) ca[i] = 1
    for (j = 1; j <= m; j++) for (k = 1; k <= m; k++)
      if (k != j && xb[k] - xb[j] < 27 && xb[j] - xb[k] < 27) cb[j] = 1
    for (j = 1; j <= m; j++) {
      split(pb[j], q, ":"); found = 0
      for (i = 1; i <= n; i++) {
        split(pa[i], p, ":")
        d = p[1] - q[1]; if (d < 0) d = -d
        if (width > 0 && width + 10 - d < d) d = width + 10 - d
        if (d <= tol && (ca[i] || cb[j] || (p[2] % 6 < 3) == (q[2] % 6 < 3))) found = 1
      }
      if (width > 0 && (q[1] >= width - tol || q[1] <= tol - 10)) found = 1
      if (!found) exit 1
    }
  }'
}

# tint2's taskbar shows nothing that the bare desktop's did not.
panel_empty() { [[ $("$PELTO_PROBE" panel-diff "$E2E_OUT/base.ppm" "$WORK_H") == 0 ]]; }

# top_level WINDOW: the root's child that holds WINDOW (its window
# manager's frame, or the window itself).
top_level() {
  local w=$1 p root
  root=$(xwininfo -root | awk '/Window id/ {print $4}')
  for _ in 1 2 3 4 5 6; do
    p=$(xwininfo -children -id "$w" 2>/dev/null | awk '/Parent window id/ {print $4}')
    [[ -z $p || $((p)) == $((root)) ]] && break
    w=$p
  done
  echo "$w"
}

# stack_index WINDOW: the place among the root's children (bottom first) of
# the one that holds WINDOW (its frame, or the window itself); -1 if none.
stack_index() {
  local w i ids
  w=$(top_level "$1")
  # xwininfo lists them top first.
  ids=($(xwininfo -root -children | awk '/^ +0x/ {print $1}'))
  for ((i = 0; i < ${#ids[@]}; i++)); do
    if ((ids[i] == w)); then echo $((${#ids[@]} - 1 - i)); return; fi
  done
  echo -1
}
stacks_above() { (($(stack_index "$1") > $(stack_index "$2"))); }

# The ants' window as no window manager takes it in: override-redirect, a
# child of the root (no frame), in no window manager's list of clients.
unmanaged() {
  xwininfo -id "$1" | grep -q 'Override Redirect State: yes' &&
    [[ $(xwininfo -children -id "$1" | awk '/Parent window id/ {print $4}') == $(xwininfo -root | awk '/Window id/ {print $4}') ]] &&
    ! xprop -root _NET_CLIENT_LIST | grep -q -i "0x0*${1#0x}\b"
}

dialog_gone() { ! "$PELTO_PROBE" find --name 'バージョン情報' >/dev/null; }

# expect_clean_exit WHAT START_NS: the program has ended with status 0 within
# a second of START_NS, and no window of it is left.
expect_clean_exit() {
  local what=$1 start=$2 rc took
  rc=$(cat "$E2E_OUT/pelto.rc")
  took=$((($(cat "$E2E_OUT/pelto.end") - start) / 1000000))
  ((rc == 0)) || fail "$what: pelto ended with status $rc (see $E2E_OUT/pelto.log)"
  ((took <= 1000)) || fail "$what: pelto took ${took} ms to end"
  if "$PELTO_PROBE" find --class "$PELTO_CLASS" >/dev/null; then fail "$what: a window of pelto is left: $("$PELTO_PROBE" find --class "$PELTO_CLASS")"; fi
  xprop -root _NET_CLIENT_LIST | grep -q -i "0x0*${WIN#0x}" && fail "$what: the window manager still lists the ants' window"
  ok "$what ends pelto: status 0 after ${took} ms, no window left"
}
