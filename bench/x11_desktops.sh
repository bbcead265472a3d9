#!/usr/bin/env bash
# What each X11 window manager does to the ants' window: one fresh Xvfb per
# desktop (1280x720), its window manager and a panel that reserves a strip
# at the bottom, then the program. Prints one Markdown row per desktop:
#   frame     the window's parent is the root (no frame, no title bar)
#   place     the window's x y w h, and the lowest row of black ant pixels
#             against the last row the docks' struts leave free
#   active    _NET_ACTIVE_WINDOW is the ants' window after start or after a
#             middle press on an ant
#   covered   a window of another colour over the ants' rows, activated as a
#             person does it (a _NET_ACTIVE_WINDOW request, then a click into
#             it), then made fullscreen: black pixels left in the ants' rows
#             (0: the ants are covered or unmapped)
#
#   bench/x11_desktops.sh [PELTO] [DESKTOP...]
#
# PELTO defaults to build/release/pelto; the desktops to all of them.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD
pelto=${1:-$root/build/release/pelto}
shift || true
probe=$root/build/test/tests/e2e/pelto_e2e_probe
[[ -x $pelto && -x $probe ]] || { echo "needs $pelto and $probe (cmake --build --preset test)" >&2; exit 1; }
all=(none openbox i3 awesome fvwm3 mutter xfwm4 xfwm4-comp metacity marco kwin icewm fluxbox
  openbox-picom openbox-compton openbox-xcompmgr)
desktops=("$@")
((${#desktops[@]})) || desktops=("${all[@]}")
W=1280 H=720
work=$(mktemp -d /tmp/pelto-desktops.XXXXXX)
pids=()
stop() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
  for i in "${pids[@]}"; do wait "$i" 2>/dev/null; done
  pids=()
}
trap 'stop; rm -rf "$work"' EXIT
bg() { "$@" >>"$dir/log" 2>&1 & pids+=($!); }
until_ok() { local end=$((SECONDS + $1)); shift; until "$@" >/dev/null 2>&1; do ((SECONDS < end)) || return 1; sleep 0.1; done; }

# The lowest row the docks leave free: _NET_WORKAREA where published, else
# the screen less the widest bottom strut.
free_bottom() {
  local wa
  wa=$(xprop -root _NET_WORKAREA 2>/dev/null | sed -nE 's/.*= ([0-9]+), ([0-9]+), ([0-9]+), ([0-9]+).*/\2 \4/p')
  if [[ -n $wa ]]; then echo $((${wa% *} + ${wa#* } - 1)); return; fi
  local best=0 w s
  for w in $(xwininfo -root -tree | awk '/^ +0x/ {print $1}'); do
    s=$(xprop -id "$w" _NET_WM_STRUT_PARTIAL 2>/dev/null | sed -nE 's/.*= [0-9]+, [0-9]+, [0-9]+, ([0-9]+).*/\1/p')
    [[ -z $s ]] && s=$(xprop -id "$w" _NET_WM_STRUT 2>/dev/null | sed -nE 's/.*= [0-9]+, [0-9]+, [0-9]+, ([0-9]+).*/\1/p')
    [[ -n $s ]] && ((s > best)) && best=$s
  done
  echo $((H - best - 1))
}
active_window() { xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | grep -o '0x[0-9a-f]*' | head -n 1 | grep . || echo 0; }
# White where the screen is black now and the bare desktop was not.
new_black() {
  "$probe" snap "$dir/s.ppm" &&
    convert "$dir/s.ppm" -fill white +opaque black -negate "$dir/base.ppm" -fill white +opaque black \
      -compose multiply -composite "$dir/new.png"
}
# Pixels turned black in rows Y0..Y1 (but where clocks tick).
black_in() {
  new_black &&
    convert "$dir/new.png" -crop "$((W - 200))x$(($2 - $1 + 1))+0+$1" +repage \
      -format '%[fx:int(w*h*mean+0.5)]' info:
}

# The root's child that holds window W (its frame, or W itself).
top_level() {
  local w=$1 p r
  r=$(xwininfo -root | awk '/Window id/ {print $4}')
  for _ in 1 2 3 4 5 6; do
    p=$(xwininfo -children -id "$w" | awk '/Parent window id/ {print $4}')
    [[ $p == "$r" || -z $p ]] && break
    w=$p
  done
  echo "$w"
}
# "above" when window A's top level stacks above window B's among the
# root's children (what compositors paint by, too), else "below".
stacked() {
  local a b id
  a=$(($(top_level "$1"))) b=$(($(top_level "$2")))
  for id in $(xwininfo -root -children | awk '/^ +0x/ {print $1}'); do
    (($id == a)) && { echo above; return; }
    (($id == b)) && { echo below; return; }
  done
}

start_desktop() {
  local d=$1 n fifo=$dir/fd
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 ${W}x${H}x24 -nolisten tcp -noreset 3>"$fifo" >>"$dir/log" 2>&1 &
  pids+=($!)
  read -r -t 20 n <"$fifo"
  export DISPLAY=:$n
  case $d in xfwm4* | mutter | kwin | marco) eval "$(dbus-launch --sh-syntax)"; pids+=("$DBUS_SESSION_BUS_PID") ;; esac
  local panel=tint2
  case $d in
    none) ;;
    openbox*) bg openbox --sm-disable ;;
    i3)
      printf '# i3 config file (v4)\nfont pango:monospace 8\n' >"$dir/i3.cfg"
      bg i3 -c "$dir/i3.cfg"
      mkdir -p "$dir/polybar"
      printf '[bar/main]\nbottom = true\nheight = 24\nmodules-left = title\n[module/title]\ntype = internal/xwindow\n' >"$dir/polybar/config.ini"
      panel=polybar ;;
    awesome)
      sed 's/awful.wibar({ position = "top"/awful.wibar({ position = "bottom"/' /etc/xdg/awesome/rc.lua >"$dir/rc.lua"
      bg awesome -c "$dir/rc.lua"; panel= ;;
    fvwm3) bg fvwm3 ;;
    mutter) bg mutter --x11 --replace ;;
    xfwm4) bg xfwm4 --compositor=off ;;
    xfwm4-comp) bg xfwm4 --compositor=on ;;
    metacity) bg metacity ;;
    marco) bg marco ;;
    kwin) bg kwin_x11 ;;
    icewm) bg icewm; panel= ;;
    fluxbox) bg fluxbox; panel= ;;
  esac
  [[ $d == none ]] || until_ok 20 sh -c "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'"
  case $panel in
    tint2) bg tint2 -c /etc/xdg/tint2/tint2rc ;;
    polybar) bg env XDG_CONFIG_HOME="$dir" polybar -q main ;;
  esac
  case $d in
    openbox-picom) bg picom --backend xrender ;;
    openbox-compton) bg compton ;;
    openbox-xcompmgr) bg xcompmgr ;;
  esac
  sleep 2
  xsetroot -solid '#3a6ea5'
}

measure() {
  local d=$1
  dir=$work/$d
  mkdir -p "$dir"
  start_desktop "$d"
  "$probe" snap "$dir/base.ppm"
  bg "$pelto"
  local win="" end=$((SECONDS + 15))
  until win=$("$probe" find --class pelto --name Form1 2>/dev/null | awk 'NR == 1 {print $1}') && [[ -n $win ]]; do
    ((SECONDS < end)) || { echo "| $d | no window |"; stop; return; }
    sleep 0.1
  done
  sleep 1.5
  local parent geom bottom feet top active pressed covered full
  parent=$(xwininfo -children -id "$win" | awk '/Parent window id/ {print $4}')
  [[ $parent == $(xwininfo -root | awk '/Window id/ {print $4}') ]] && parent=none || parent="framed"
  geom=$(xwininfo -id "$win" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /^  Width/ {w=$NF} /^  Height/ {h=$NF} END {print x, y, w, h}')
  bottom=$(free_bottom)
  # (Clocks tick at the panels' right-hand ends.)
  feet=$(new_black && convert "$dir/new.png" -crop "$((W - 200))x$H+0+0" +repage -trim \
    -format '%[fx:page.y+h-1]' info: 2>/dev/null)
  active=$(active_window)
  [[ $((active)) == $((win)) ]] && active=ours || active=no
  "$probe" press "$win" 2 >/dev/null 2>&1
  sleep 0.5
  pressed=$(active_window)
  [[ $((pressed)) == $((win)) ]] && active+="/ours" || active+="/no"
  top=$((bottom - 33))
  # The user's window, over the ants' rows (6x13 character cells).
  bg xterm -title pelto-user -b 0 -bg red3 -fg red3 -cr red3 -geometry "213x12+0+$((top - 100))"
  local other
  until_ok 10 "$probe" find --name pelto-user
  other=$("$probe" find --name pelto-user | awk 'NR == 1 {print $1}')
  wmctrl -i -a "$other" 2>/dev/null
  sleep 0.3
  xdotool mousemove 640 $((top - 80)) click 1
  sleep 0.8
  covered="$(black_in "$top" "$bottom") $(stacked "$win" "$other")"
  wmctrl -i -r "$other" -b add,fullscreen 2>/dev/null
  sleep 0.8
  # (Some window managers hide their docks under a fullscreen window.)
  full="$(black_in "$top" $((H - 1))) $(stacked "$win" "$other")"
  echo "| $d | $parent | $geom | $feet / $bottom | $active | $covered | $full |"
  stop
}

echo "| desktop | frame | window x y w h | feet / free row | active (start/press) | ant pixels shown, stacking: after activation | under fullscreen |"
echo "|---|---|---|---|---|---:|---:|"
for d in "${desktops[@]}"; do measure "$d"; done
