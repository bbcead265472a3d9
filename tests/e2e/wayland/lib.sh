# Shared by the Wayland tests: one compositor run headless with XWayland, a
# native Wayland window under the ants, the real program through XWayland,
# and the checks, all seen and done through the compositor itself (its
# screenshots, its pointer): XTest presses and X screenshots go round it and
# prove nothing there. Source it after ../lib.sh.
#
# Compositors will not run as root (sway refuses outright): as root the test
# runs everything as an ordinary user of its own, from a folder of its own
# in /tmp (the program and the probes are copied there), so it works wherever
# the build tree is.

WL_USER=pelto-e2e
WL_COLOR=3a6ea5  # the native window's colour: the "bare desktop"
WL_POINTER=pointer  # the Wayland probe's pointer: mutter's is mutter-pointer
WL_SHOTS=1          # 0 where the compositor takes no screenshot for us
WL_LAYER=0          # 1: the compositor offers wlr-layer-shell, and the ants
                    # must be on a layer surface of pelto's, not an X window

# wl_init NAME: the test's folders and the user it runs as.
wl_init() {
  e2e_init "$1"
  : "${PELTO_WL_PROBE:?PELTO_WL_PROBE must name the pelto_wl_probe binary}"
  RUN=$(mktemp -d /tmp/pelto-wl.XXXXXX)
  mkdir -p "$RUN/bin" "$RUN/home" "$RUN/runtime" "$RUN/shots"
  chmod 700 "$RUN/runtime"
  cp "$PELTO" "$PELTO_PROBE" "$PELTO_WL_PROBE" ${PELTO_WL_FAULT:+"$PELTO_WL_FAULT"} "$RUN/bin/"
  if ((EUID == 0)); then
    id -u "$WL_USER" >/dev/null 2>&1 ||
      useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$WL_USER" ||
      fail "cannot create the user $WL_USER to run the compositor as"
    chown -R "$WL_USER:" "$RUN"
  fi
  chmod 755 "$RUN"
  WL_ENV=(PATH=/usr/local/bin:/usr/bin:/bin HOME="$RUN/home" XDG_RUNTIME_DIR="$RUN/runtime"
          LANG=C.UTF-8 XDG_CONFIG_HOME="$RUN/home/.config")
  trap wl_finish EXIT
}

wl_finish() {
  local rc=$?
  # WL_HOLD=SECONDS keeps a failed desktop up for a look.
  if ((rc != 0)) && [[ -n ${WL_HOLD:-} ]]; then
    say "holding the desktop for ${WL_HOLD}s: ${WL_ENV[*]}"
    sleep "$WL_HOLD"
  fi
  if ((rc != 0)) || ((E2E_STATUS != 0)) || ((E2E_KEEP != 0)); then
    cp -r "$RUN/shots" "$RUN"/*.log "$RUN"/*.conf "$RUN"/*.out "$E2E_OUT/" 2>/dev/null || true
  fi
  ((rc == 0)) || E2E_STATUS=1
  e2e_finish
  rm -rf "$RUN"
}

# as_user COMMAND...: runs it as the test's user, in the compositor's
# environment (WL_ENV), with nothing else of ours.
# In a subshell (started with &, or a command substitution) it takes the
# subshell's place, so that $! is the command's own pid; not in the one the
# desktop matrix runs a scenario in (E2E_SCENARIO_PID), whose checks would
# end with it.
as_user() {
  local run=()
  ((EUID == 0)) && run=(setpriv --reuid="$WL_USER" --regid="$WL_USER" --init-groups --)
  if ((BASHPID != $$ && BASHPID != ${E2E_SCENARIO_PID:-0})); then
    exec "${run[@]}" env -i "${WL_ENV[@]}" "$@"
  fi
  "${run[@]}" env -i "${WL_ENV[@]}" "$@"
}

# The compositors as the tests start them, headless with XWayland, as the
# test's ordinary user; each sets COMPOSITOR_PID and reads the session's
# variables into WL_ENV.

# A session bus of the test's own, which KWin's screenshots and mutter's
# pointer come over.
wl_bus_start() {
  as_user dbus-daemon --session --nofork --address="unix:path=$RUN/runtime/bus" >"$RUN/dbus.log" 2>&1 &
  E2E_PIDS+=($!)
  wait_for 10 "the session bus" test -S "$RUN/runtime/bus"
  WL_ENV+=(DBUS_SESSION_BUS_ADDRESS="unix:path=$RUN/runtime/bus")
}

# sway_start [OUTPUT SETTINGS]: sway with one headless output (by default
# "resolution 1280x720"); it offers wlr-layer-shell.
sway_start() {
  WL_LAYER=1
  cat >"$RUN/sway.conf" <<CONF
output HEADLESS-1 ${1:-resolution 1280x720} position 0 0 bg #000000 solid_color
xwayland enable
default_border none
default_floating_border none
exec env >$RUN/session.env
CONF
  as_user env WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    sway -c "$RUN/sway.conf" >"$RUN/sway.log" 2>&1 &
  COMPOSITOR_PID=$!
  E2E_PIDS+=($!)
  wl_session "$RUN/session.env"
}

# kwin_start [KWIN OPTIONS]: KWin on a 1280x720 virtual output (options such
# as --scale 2 added); it offers wlr-layer-shell. /usr/bin/kwin_wayland
# carries a file capability that fails here: a copy of it runs.
kwin_start() {
  WL_LAYER=1
  cp "$(command -v kwin_wayland)" "$RUN/bin/kwin_wayland"
  wl_bus_start
  as_user env KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 \
    "$RUN/bin/kwin_wayland" --virtual --xwayland --width 1280 --height 720 "$@" \
    --socket wayland-pelto "sh -c 'env >$RUN/session.env'" >"$RUN/kwin.log" 2>&1 &
  COMPOSITOR_PID=$!
  E2E_PIDS+=($!)
  wl_session "$RUN/session.env"
}

# mutter_start: mutter with a 1280x720 virtual monitor; no layer shell, its
# pointer through its remote-desktop interface, no screenshots for us.
mutter_start() {
  WL_POINTER=mutter-pointer
  WL_SHOTS=0
  wl_bus_start
  as_user mutter --headless --wayland --virtual-monitor 1280x720 --wayland-display=wayland-pelto \
    >"$RUN/mutter.log" 2>&1 &
  COMPOSITOR_PID=$!
  E2E_PIDS+=($!)
  wait_for 30 "mutter and its XWayland" mutter_ready
  local display
  display=$(sed -nE 's/.*Using public X11 display (:[0-9]+).*/\1/p' "$RUN/mutter.log" | head -n 1)
  WL_ENV+=(WAYLAND_DISPLAY=wayland-pelto DISPLAY="$display"
           XAUTHORITY="$(compgen -G "$RUN/runtime/.mutter-Xwaylandauth.*" | head -n 1)")
}
# mutter names its X display in its log and keeps the X authority with it.
mutter_ready() {
  grep -q 'Using public X11 display' "$RUN/mutter.log" && compgen -G "$RUN/runtime/.mutter-Xwaylandauth.*" >/dev/null
}

# wl_session ENVFILE: the variables the compositor gave its first client
# (written to ENVFILE), added to WL_ENV.
wl_session() {
  local file=$1 var line
  wait_for 30 "the compositor to start its first client" test -s "$file"
  for var in WAYLAND_DISPLAY DISPLAY XAUTHORITY DBUS_SESSION_BUS_ADDRESS SWAYSOCK; do
    line=$(grep -m1 "^$var=" "$file" || true)
    [[ -n $line ]] && WL_ENV+=("$line")
  done
  printf '%s\n' "${WL_ENV[@]}" | grep -q '^DISPLAY=' || fail "the compositor started no XWayland (see $RUN/*.log)"
  printf '%s\n' "${WL_ENV[@]}" | grep -q '^WAYLAND_DISPLAY=' || fail "the compositor gave no WAYLAND_DISPLAY"
}

# The ants' window sets only its input shape on XWayland. Pixels beside an
# ant are chosen 4 pixels off it with room on both sides (--margin 4): the
# compositor's press comes a tick or two later, and the ant walks on.
probe() { as_user env PELTO_PROBE_SHAPE=input "$RUN/bin/pelto_e2e_probe" "$@"; }

# The compositor's pointer, one line in and "ok" out per step.
pointer_start() {
  local size=()
  [[ $WL_POINTER == pointer ]] && size=("$SCREEN_W" "$SCREEN_H")
  coproc PTR { as_user "$RUN/bin/pelto_wl_probe" "$WL_POINTER" "${size[@]}" 2>"$RUN/pointer.log"; }
  E2E_PIDS+=("$PTR_PID")
  # Copies of its pipes that subshells keep (bash closes a coprocess's own
  # there): the matrix runs each scenario in one.
  exec {PTR_TO}>&"${PTR[1]}" {PTR_FROM}<&"${PTR[0]}"
}
ptr() {
  local reply
  echo "$*" >&"$PTR_TO" || fail "the pointer probe has gone (see $RUN/pointer.log)"
  read -r -t 5 reply <&"$PTR_FROM" || fail "the pointer probe did not answer '$*'"
}
# click X Y BUTTON: a press held for a moment, as a person's is; then the
# pointer goes to the top left corner, out of the screenshots' way. It comes
# to rest as a hand does, in two steps: XWayland places its pointer by the
# motion after it enters a window, not by the entry itself.
click() {
  ptr move $(($1 + 1)) "$2"
  ptr move "$1" "$2"
  sleep 0.05  # a hand comes to rest before it presses
  ptr down "$3"
  sleep 0.1
  ptr up "$3"
  ptr move 0 0
}

# unscale_shot RAW FILE SCALE: a screenshot of an output scaled by SCALE, in
# the screen's pixels. In the ants' rows the compositor must have drawn every
# pixel in the desktop's colour or the ants' black (nothing blended at their
# edges), and at a whole scale each pixel of the screen as a block of one
# colour. (Above them it may draw a pointer.)
unscale_shot() {
  local line
  line=$(as_user "$RUN/bin/pelto_wl_probe" unscale "$1" "$3" "$2" $((WORK_H - 40)) "$WL_COLOR" 000000) ||
    fail "cannot scale $1 back"
  [[ $line == "foreign=0 ragged=0" ]] ||
    fail "the screenshot at scale $3 shows blended pixels: $line (see $1)"
}

# The native Wayland window that reports its presses in $RUN/wl.out.
native_window_start() {
  as_user "$RUN/bin/pelto_wl_probe" window "$WL_COLOR" >"$RUN/wl.out" 2>"$RUN/wl.log" &
  E2E_PIDS+=($!)
  wait_for 20 "the native Wayland window" grep -q '^ready' "$RUN/wl.out"
}
# native_got X Y: the native window has been pressed at X Y.
native_got() { grep -q "^press $1 $2 " "$RUN/wl.out"; }

# The screen's size, and the work area's height: _NET_WORKAREA where the
# compositor publishes one, else the screen's.
screen_facts() {
  local size
  size=$(as_user xdpyinfo | awk '/dimensions:/ {print $2}')
  SCREEN_W=${size%x*}
  SCREEN_H=${size#*x}
  WORK_H=$(as_user xprop -root _NET_WORKAREA 2>/dev/null |
    sed -nE 's/.*= ([0-9]+), ([0-9]+), ([0-9]+), ([0-9]+).*/\4/p')
  [[ -n $WORK_H ]] || WORK_H=$SCREEN_H
  AREA=0,0,$SCREEN_W,$WORK_H  # where the ants' layer surface may be
}

# The program, in WL_PELTO_ENV's variables as well.
WL_PELTO_ENV=()
wl_pelto_start() {
  rm -f "$RUN/pelto.rc" "$RUN/pelto.end" "$RUN/pelto.pid"
  (
    as_user env "${WL_PELTO_ENV[@]}" "$RUN/bin/pelto" >"$RUN/pelto.log" 2>&1 &
    echo $! >"$RUN/pelto.pid"
    wait $!
    rc=$?
    date +%s%N >"$RUN/pelto.end"
    echo "$rc" >"$RUN/pelto.rc"
  ) &
  E2E_PIDS+=($!)
  wait_for 10 "pelto to start" test -s "$RUN/pelto.pid"
  PELTO_PID=$(cat "$RUN/pelto.pid")
  E2E_PIDS+=("$PELTO_PID")
  if ((WL_LAYER)); then
    # Seen only in the compositor's screenshots: no X window may take the
    # pointer over the ants' rows.
    WIN='' WIN_Y=''
    sleep 1
    [[ -e $RUN/pelto.rc ]] && fail "pelto ended at start with status $(cat "$RUN/pelto.rc") (see pelto.log)"
    if probe find --class pelto --name Form1 >/dev/null 2>&1; then
      fail "the ants are an X window ($(probe find --class pelto --name Form1 | head -n 1)), not a layer surface"
    fi
    return 0
  fi
  local end=$((SECONDS + 20)) line
  until line=$(probe find --class pelto --name Form1 2>/dev/null | head -n 1) && [[ -n $line ]]; do
    [[ -e $RUN/pelto.rc ]] && fail "pelto ended at start with status $(cat "$RUN/pelto.rc") (see pelto.log)"
    ((SECONDS < end)) || fail "no window 'Form1' of class pelto after 20s"
    sleep 0.05
  done
  read -r WIN WIN_X WIN_Y WIN_W WIN_H <<<"$line"
}

# shot_frame NAME [probe options]: a screenshot by the compositor, judged
# against the bare desktop; facts in F.
N_SHOT=0
shot_frame() {
  local name=$1 kv line
  shift
  N_SHOT=$((N_SHOT + 1))
  local file=$RUN/shots/$(printf '%02d' $N_SHOT)-$name.ppm
  shoot "$file"
  local window=("$WIN")
  ((WL_LAYER)) && window=(--area "$AREA")
  line=$(probe frame "${window[@]}" --base "$RUN/shots/base.ppm" --shot "$file" "$@") ||
    fail "probe frame failed on $file"
  F=()
  for kv in $line; do F[${kv%%=*}]=${kv#*=}; done
  FRAME_LINE=$line
}

# ants_clean WHAT EXPECTED: within a few screenshots, one shows EXPECTED ants
# and nothing else: only black pixels differ from the bare desktop, every
# one of them part of an ant standing on the work area's bottom. A screenshot
# may catch the program between two boxes of one frame (an ant half drawn),
# never a colour other than black.
ants_clean() {
  local what=$1 expected=$2 try best=0
  for try in $(seq 1 15); do
    shot_frame "${what// /-}" "${@:3}"
    ((F[nonblack] == 0)) || fail "$what: ${F[nonblack]} pixels differ from the bare desktop and are not black ($FRAME_LINE)"
    echo "$what, try $try: $FRAME_LINE" >>"$RUN/frames.log"
    if ((F[uncovered] == 0 && F[ants] > 0)); then
      ((${F[rows]%%..*} >= WORK_H - 34)) ||
        fail "$what: ant pixels above the ants' strip: rows ${F[rows]}, strip $((WORK_H - 34))..$((WORK_H - 1))"
      [[ ${F[rows]##*..} == $((WORK_H - 1)) ]] ||
        fail "$what: the lowest ant row is ${F[rows]##*..}, not the work area's last row $((WORK_H - 1))"
      ((F[ants] > best)) && best=${F[ants]}
      ((F[ants] <= expected)) || fail "$what: ${F[ants]} ants, more than $expected ($FRAME_LINE)"
      ((best == expected)) && { ok "$what: $expected clean ants on the work area's bottom ($try screenshots)"; return 0; }
    fi
    sleep 0.15
  done
  fail "$what: no screenshot in 15 showed $expected clean ants (best $best; last: $FRAME_LINE)"
}

# pick [--beside [--margin M]] [--within X,Y,W,H]: "X Y TOP", a pixel on an
# ant (or beside one) and the top row of the ant (of the ants' X window).
pick() {
  if ((WL_LAYER)); then
    (shoot "$RUN/shots/pick.ppm") || return 1  # as_user would take this subshell's place
    probe spot --area "$AREA" --base "$RUN/shots/base.ppm" --shot "$RUN/shots/pick.ppm" "$@"
  else
    local at
    at=$(probe press "$WIN" 1 --pick "$@") || return 1
    echo "$at $WIN_Y"
  fi
}

# The bare desktop (a native window), the pointer and the program.
wl_desktop() {
  screen_facts
  native_window_start
  pointer_start
  sleep 0.5
  ((WL_SHOTS == 0)) || shoot "$RUN/shots/base.ppm"
  wl_pelto_start
}

# The course, the same on every compositor, on wl_desktop. Needs shoot FILE.
wl_checks() {
  sleep 3
  wl_check_window
  wl_check_native_through
  wl_check_x11_beneath
}

# Ten clean ants on the work area's bottom (where the compositor takes
# screenshots for us), on a layer surface or a strip of an X window.
wl_check_window() {
  ((WL_SHOTS == 0)) || ants_clean "the ants" 10

  # The native window covers only the rows the ants use, at the work area's
  # bottom, the screen wide (a layer surface: no X window at all).
  if ((WL_LAYER)); then
    probe find --class pelto --name Form1 >/dev/null 2>&1 && fail "the ants have an X window after all"
    ok "the ants are on a layer surface, with no X window"
  else
    read -r _ WIN_X WIN_Y WIN_W WIN_H <<<"$(probe find --class pelto --name Form1 | head -n 1)"
    ((WIN_X == 0 && WIN_W == SCREEN_W)) || fail "the ants' window is at x $WIN_X, $WIN_W wide; the screen is $SCREEN_W"
    ((WIN_Y + WIN_H == WORK_H)) || fail "the ants' window ends at row $((WIN_Y + WIN_H)), the work area at $WORK_H"
    ((WIN_H <= 35)) || fail "the ants' window is $WIN_H rows high, more than the ants' 35"
    ok "the ants' window: ${WIN_W}x$WIN_H at 0,$WIN_Y, ending on the work area's bottom row ($WORK_H)"
  fi
}

# Clicks away from the ants reach the native window: far off, on the row
# just above the ants' strip, and just beside an ant.
wl_check_native_through() {
  click 640 100 2
  wait_for 5 "a click far from the ants to reach the native Wayland window" native_got 640 100
  local at x y top
  # The ant walks on between the screenshot and the press, and its feelers
  # may come up into that row meanwhile: a few tries.
  local tries got=0
  for tries in 1 2 3 4 5; do
    at=$(pick) || continue
    read -r x y top <<<"$at"
    click "$x" $((top - 1)) 2
    local end=$((SECONDS + 2))
    while ((SECONDS <= end)); do
      native_got "$x" $((top - 1)) && { got=1; break 2; }
      sleep 0.05
    done
  done
  ((got)) || fail "no click just above an ant reached the native Wayland window in 5 tries"
  ok "clicks far from the ants and just above an ant ($x,$((top - 1))) reach the native Wayland window"

  # Just beside an ant, inside the ants' rows: every compositor here takes
  # the X input shape, or the ants are a layer surface.
  got=0
  for tries in $(seq 1 10); do
    if at=$(pick --beside --margin 4); then
      read -r x y _ <<<"$at"
      click "$x" "$y" 2
      local end=$((SECONDS + 1))
      while ((SECONDS <= end)); do
        native_got "$x" "$y" && { got=1; break 2; }
        sleep 0.05
      done
    fi
  done
  ((got)) || fail "no click just beside an ant reached the native Wayland window"
  ok "a click just beside an ant ($x,$y) reaches the native Wayland window"
}

# An X11 window beneath the right half of the strip, activated by the
# compositor when it maps: the ants stay on top of it and of the native
# window, and clicks beside an ant over it and far from the ants reach it.
wl_check_x11_beneath() {
  local half=$((SCREEN_W / 2)) tries got at x y
  catcher_start $half $((SCREEN_H / 2)) $((SCREEN_W - half)) $((SCREEN_H - SCREEN_H / 2))
  ((WL_SHOTS == 0)) || ants_clean "with an X11 window activated" 10 --rows $((WORK_H - 40))
  got=0
  local under=$CATCH_X,$CATCH_Y,$CATCH_W,$CATCH_H
  ((WL_LAYER)) || under=$CATCH_X,$WIN_Y,$CATCH_W,$WIN_H
  for tries in $(seq 1 10); do
    if at=$(pick --beside --margin 4 --within "$under"); then
      read -r x y _ <<<"$at"
      click "$x" "$y" 2
      if wait_catch 2; then got=1; break; fi
    fi
    sleep 0.3
  done
  ((got)) || fail "no click just beside an ant reached the X11 window beneath in 10 tries"
  ok "a click just beside an ant ($x,$y) reaches the X11 window beneath"
  catcher_start $half $((SCREEN_H / 2)) $((SCREEN_W - half)) $((SCREEN_H - SCREEN_H / 2))
  click $((half + 100)) $((SCREEN_H / 2 + 100)) 2
  wait_catch 5 || fail "a click far from the ants did not reach the X11 window"
  ok "a click far from the ants reaches the X11 window"
  click 100 100 2  # the native window is active again
  wait_for 5 "the native window to take a click again" native_got 100 100
  ((WL_SHOTS == 0)) || ants_clean "with the native window activated again" 10 --rows $((WORK_H - 40))
}

# A click on an ant ends the program with status 0.
wl_check_exit() {
  local tries presses=0 at x y rc

  # On a layer surface (not in an X window, where XWayland needs the two
  # motions of click to place its pointer).
  local layer=$WL_LAYER
  ((layer)) && probe find --class pelto --name Form1 >/dev/null 2>&1 && layer=0
  for tries in $(seq 1 20); do
    at=$(pick) || { sleep 0.3; continue; }
    read -r x y _ <<<"$at"
    if ((layer)); then
      # Chosen on a screenshot, the ant may have walked off the pixel by the
      # time the pointer gets there: pressed only once it rests on the ants.
      pointer_on_ants "$x" "$y" || continue
      ptr down 1
      sleep 0.1
      ptr up 1
      ptr move 0 0
    else
      click "$x" "$y" 1
    fi
    presses=$((presses + 1))
    local end=$((SECONDS + 2))
    while ((SECONDS < end)) && pelto_alive; do sleep 0.05; done
    pelto_alive || break
    ((presses < 5)) || break
  done
  pelto_alive && fail "no click on an ant ended pelto ($presses presses in $tries tries)"
  rc=$(cat "$RUN/pelto.rc")
  ((rc == 0)) || fail "a click on an ant ended pelto with status $rc"
  ok "a click on an ant ($x,$y) ends pelto with status 0 (the ants picked $tries times, pressed $presses)"

}

# pointer_on_ants X Y: the pointer moved there from the native window (from
# the top left corner, where a click leaves it) rests on the ants' surface:
# the native window hears it leave, rather than come to X Y.
pointer_on_ants() {
  local seen last end=$((SECONDS + 5))
  seen=$(wc -l <"$RUN/wl.out")
  ptr move "$1" "$2"
  # (A compositor's logical pixels may come back a fraction off.)
  until last=$(tail -n +$((seen + 1)) "$RUN/wl.out" | awk -v x="$1" -v y="$2" '
      $1 == "leave" || (($1 == "enter" || $1 == "motion") && $2 - x <= 1 && x - $2 <= 1 && $3 - y <= 1 && y - $3 <= 1) {
        print $1; exit }') && [[ -n $last ]]; do
    if ((SECONDS >= end)); then
      say "note: the native window heard the pointer neither leave nor come to $1,$2"
      break
    fi
    sleep 0.02
  done
  [[ $last == leave ]] && return 0
  ptr move 0 0
  return 1
}

# The menu's windows: the program's override-redirect X windows but the
# ants' own and a screen-wide one, which catches the presses outside the
# menu where XWayland would not see them.
menus() {
  probe popups --except "${WIN:-0}" | awk -v w="$SCREEN_W" -v h="$SCREEN_H" '!($4 == w && $5 == h)'
}
# Nothing of the menu is left, the screen-wide window neither, which goes
# once it has seen the release of the press that closed the menu. (Asked
# anew each time: a list taken once right after the click would still
# show them while the program is busy.)
popups_gone() { [[ -z $(probe popups --except "${WIN:-0}") ]]; }

# A right press on an ant opens the menu; a click beside the ants closes it
# (not with "open": there it stays open).
wl_check_menu() {
  local close=${1:-close}
  local tries at x y  local opened=0
  for tries in 1 2 3 4 5; do
    at=$(pick) || { sleep 0.3; continue; }
    read -r x y _ <<<"$at"
    click "$x" "$y" 3
    local end=$((SECONDS + 3))
    while ((SECONDS < end)); do
      if [[ -n $(menus) ]]; then opened=1; break 2; fi
      sleep 0.05
    done
  done
  ((opened)) || fail "no right press on an ant opened the menu in 5 tries"
  ok "a right press on an ant ($x,$y) opens the menu: $(menus | head -n 1)"
  [[ $close == open ]] && return 0
  # On the ants' bottom row, at the screen's end away from the menu.
  local mx
  read -r _ mx _ <<<"$(menus | head -n 1)"
  x=5
  ((mx < SCREEN_W / 2)) && x=$((SCREEN_W - 5))
  click "$x" $((WORK_H - 1)) 2
  wait_for 5 "the menu to close on a click outside it ($x,$((WORK_H - 1)))" popups_gone
  pelto_alive || fail "pelto ended when its menu was closed"
  ok "a click outside the menu on the ants' rows ($x,$((WORK_H - 1))) closes it"
}

# The menu taken from the ants: a right press on an ant opens it, and a left
# click on its last entry ("終了", the bottom one) ends the program with
# status 0.
wl_check_menu_choice() {
  local mx my mw mh rc
  wl_check_menu open
  read -r _ mx my mw mh <<<"$(menus | head -n 1)"
  click $((mx + mw / 2)) $((my + mh - 12)) 1
  wait_for 5 "a left click on the menu's last entry to end pelto" test -e "$RUN/pelto.rc"
  rc=$(cat "$RUN/pelto.rc")
  ((rc == 0)) || fail "the menu's last entry ended pelto with status $rc"
  ok "a left click on the menu's last entry ($((mx + mw / 2)),$((my + mh - 12))) ends pelto with status 0"
}

pelto_alive() { [[ ! -e $RUN/pelto.rc ]]; }

# catcher_start X Y W H: an X11 window of the native window's colour that
# reports its first button press in $RUN/catch.out.
catcher_start() {
  rm -f "$RUN/catch.out"
  as_user "$RUN/bin/pelto_e2e_probe" catch "$@" --ms 60000 --color "$WL_COLOR" >"$RUN/catch.out" 2>"$RUN/catch.log" &
  E2E_PIDS+=($!)
  wait_for 10 "the X11 window to show" grep -q '^ready' "$RUN/catch.out"
  sleep 0.5  # placed and activated by the compositor
  read -r _ CATCH_X CATCH_Y CATCH_W CATCH_H <<<"$(probe find --name pelto-e2e-catcher | head -n 1)"
  [[ -n $CATCH_H ]] || fail "the X11 window has gone"
  say "the X11 window: ${CATCH_W}x$CATCH_H at $CATCH_X,$CATCH_Y"
}
wait_catch() {
  local end=$((SECONDS + $1))
  while ((SECONDS < end)); do
    grep -q '^press' "$RUN/catch.out" 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}

# ants_walk WHAT: the ants walk on: within two seconds a screenshot shows
# them elsewhere, or in other steps, than the first one did.
ants_walk() {
  local first end=$((SECONDS + 2))
  shot_frame "${1// /-}" --rows $((WORK_H - 40))
  first=${F[placements]}
  while ((SECONDS < end)); do
    shot_frame "${1// /-}" --rows $((WORK_H - 40))
    [[ ${F[placements]} != "$first" ]] && return 0
  done
  fail "$1: the ants stand still ($first)"
}

# With the menu open, a click on the native window, far from the menu and
# the ants, closes it as Esc does: the press is the menu's, the window does
# not get it, and the ants walk on at once. Then nothing of the menu is left
# to take the pointer. So too when the program is busy while the button
# goes down and up, and takes both only afterwards.
wl_check_menu_outside() {
  local mx x y seen how
  for how in "at-once 100" "busy 140"; do
    read -r how y <<<"$how"
    wl_check_menu open
    seen=$(wc -l <"$RUN/wl.out")
    read -r _ mx _ <<<"$(menus | head -n 1)"
    x=100
    ((mx < SCREEN_W / 2)) && x=$((SCREEN_W - 100))
    if [[ $how == busy ]]; then click_while_busy "$x" "$y" 1; else click "$x" "$y" 1; fi
    wait_for 5 "the menu to close on a click on the native window ($x,$y, $how)" popups_gone
    pelto_alive || fail "pelto ended when a click on the native window closed its menu ($how)"
    tail -n +$((seen + 1)) "$RUN/wl.out" | grep -q '^press' &&
      fail "the click that closed the menu reached the native window too ($how)"
    ((WL_SHOTS == 0)) || ants_walk "after the menu closed ($how)"
    ok "a click on the native window ($x,$y, $how) closes the menu, and the ants walk on"
    click "$x" $((y + 20)) 2
    wait_for 5 "a click to reach the native window after the menu closed ($how)" native_got "$x" $((y + 20))
    ok "after the menu closed, a click reaches the native window again ($how)"
  done
}

# click_while_busy X Y BUTTON: a click as click makes it, with the program
# stopped from just after the press until half a second later, so that it
# is still stopped when the caller's checks begin.
click_while_busy() {
  ptr move $(($1 + 1)) "$2"
  ptr move "$1" "$2"
  sleep 0.05
  ptr down "$3"
  kill -STOP "$PELTO_PID"
  (
    sleep 0.5
    kill -CONT "$PELTO_PID"
  ) &
  sleep 0.1
  ptr up "$3"
  ptr move 0 0
}

# Faults on the program's Wayland connection (wl_fault.cpp), for the next
# wl_pelto_start: a small socket buffer, and the connection cut once
# wl_cut is called.
wl_faults() {
  : "${PELTO_WL_FAULT:?PELTO_WL_FAULT must name the pelto_wl_fault library}"
  WL_PELTO_ENV=(LD_PRELOAD="$RUN/bin/$(basename "$PELTO_WL_FAULT")" PELTO_WL_SNDBUF=6144
                PELTO_WL_CUT="$RUN/cut")
}
wl_cut() { touch "$RUN/cut"; }

# wl_check_busy PID: the compositor (PID) stops reading for three seconds,
# and the program's socket to it fills (wl_faults); then it goes on. The
# ants are still on their layer surface and walk on.
wl_check_busy() {
  kill -STOP "$1"
  sleep 3  # the stall itself is what is tested
  kill -CONT "$1"
  pelto_alive || fail "pelto ended while the compositor was busy"
  ants_clean "after the compositor was busy" 10
  probe find --class pelto --name Form1 >/dev/null 2>&1 &&
    fail "the ants left their layer surface for an X window while the compositor was busy"
  ants_walk "after the compositor was busy"
  ok "a compositor busy for 3 s: the ants stay on their layer surface and walk on"
}

# The program's connection to the compositor is cut (wl_faults): the layer
# surface is gone, and the ants go on in their X window, clean, on the work
# area's bottom, walking.
wl_check_lost() {
  wl_cut
  wait_for 5 "the ants' X window to take over from the lost layer surface" \
    probe find --class pelto --name Form1
  pelto_alive || fail "pelto ended when its Wayland connection was cut"
  ants_clean "in the X window after the layer surface was lost" 10
  ants_walk "in the X window after the layer surface was lost"
  ok "the Wayland connection cut: the ants walk on in their X window"
}
