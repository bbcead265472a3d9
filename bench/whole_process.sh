#!/usr/bin/env bash
# What a tick costs the whole machine, in one run, beside two others:
# xpenguins (Debian's xpenguins, another shaped-window desktop toy, as
# `xpenguins -n 30 -m 60`) and our own raw-X11 reference (bench/reference:
# an override-redirect window reshaped every 60 ms to 30 ant-sized sprites
# and drawn server-side, the least such a window can cost):
#   - at 1920x1080 and at 3840x2160: Xvfb with openbox and a tint2 panel, as
#     in the end-to-end tests, 30 characters (pelto's chosen through the popup
#     menu with XTest presses and keys), over SECONDS each;
#   - at 1920x1080 under xcompmgr and under picom, where xpenguins (drawing
#     on the root window) shows nothing: pelto beside the reference;
#   - at 1920x1080, a Qt program that only ticks every 60 ms
#     (bench/reference/qt_tick.cpp): the floor of any Qt program that does.
# For each: CPU seconds per second (the scheduler's run time of every thread,
# /proc/<pid>/task/*/schedstat) of the program, the X server, the window manager, the panel and the
# compositor, their sum (the whole desktop), and the program's peak resident
# memory (VmHWM). Every desktop is fresh; the programs take turns. Prints
# Markdown tables and the targets.
#
#   bench/whole_process.sh [SECONDS]     default 20
#
# Uses the release build of pelto (build/release) and the end-to-end tests'
# probe (build/test) to find an ant pixel to press.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
seconds=${1:-20}

source bench/desktop.sh bench

sum() {
  awk -v a="$1" -v b="$2" -v c="${3:-0}" -v d="${4:-0}" -v e="${5:-0}" 'BEGIN {printf "%.2f", a + b + c + d + e}'
}

# measure_desktop KEY PID: the program and the desktop's processes over the
# run, and the program's peak memory.
measure_desktop() {
  local key=$1 pid=$2 role p
  local args=(prog="$pid")
  for role in x=Xvfb wm=openbox panel=tint2 comp="${COMPOSITOR:-none}"; do
    p=$(started "${role#*=}")
    if [[ -n $p ]]; then args+=("${role%%=*}=$p"); fi
  done
  measure "$key" "${args[@]}"
  kill -0 "$pid" 2>/dev/null || fail "$key ended during the measurement"
  R[$key.comp]=${R[$key.comp]:-0.00}
  R[$key.peak]=$(mib "$(peak_kb "$pid")")
}

# A compositing manager after the window manager, when COMPOSITOR names one.
compositor_start() {
  case ${COMPOSITOR:-} in
    "") return ;;
    xcompmgr) xcompmgr >"$1/xcompmgr.log" 2>&1 & ;;
    picom) picom --backend xrender >"$1/picom.log" 2>&1 & ;;
  esac
  E2E_PIDS+=($!)
  wait_for 10 "$COMPOSITOR to take the screen" compositor_running
  # What the desktop looks like now, without the program, for its checks.
  "$PELTO_PROBE" snap "$1/base.ppm"
}

run_pelto() {
  local key=$1 size=$2
  desktop_start "$size" "$work/$key"
  compositor_start "$work/$key"
  E2E_OUT=$work/$key
  pelto_start "$E2E_OUT"
  choose_count 30
  # Under picom the picture lags the shape by a tick, which the counting
  # frames refuse; the runs without it count the same 30 ants.
  if [[ ${COMPOSITOR:-} != picom ]]; then
    count_ants 30 40
    ((ANTS_SEEN == 30)) || fail "asked for 30 ants through the menu, saw at most $ANTS_SEEN"
  fi
  menu_closed || fail "the menu is still open"
  sleep 1
  measure_desktop "$key" "$PELTO_PID"
  desktop_stop
}

# run_reference KEY SIZE [PROGRAM ARGS...]: the raw-X11 reference, or another
# program measured the same way.
run_reference() {
  local key=$1 size=$2 ref
  shift 2
  (($# > 0)) || set -- "$reference" 30
  desktop_start "$size" "$work/$key"
  compositor_start "$work/$key"
  "$@" >"$work/$key/program.log" 2>&1 &
  ref=$!
  E2E_PIDS+=("$ref")
  sleep 2
  measure_desktop "$key" "$ref"
  desktop_stop
}

run_xpenguins() {
  local key=$1 size=$2 xp
  desktop_start "$size" "$work/$key"
  xpenguins -q -n 30 -m 60 >"$work/$key/xpenguins.log" 2>&1 &
  xp=$!
  E2E_PIDS+=("$xp")
  sleep 2  # the penguins fall in from the top first
  measure_desktop "$key" "$xp"
  desktop_stop
}

run_pelto pelto.hd 1920x1080
run_xpenguins xp.hd 1920x1080
run_reference ref.hd 1920x1080
run_reference qt.hd 1920x1080 "$qt_tick"
run_pelto pelto.4k 3840x2160
run_xpenguins xp.4k 3840x2160
run_reference ref.4k 3840x2160
for COMPOSITOR in xcompmgr picom; do
  export COMPOSITOR
  run_pelto "pelto.$COMPOSITOR" 1920x1080
  run_reference "ref.$COMPOSITOR" 1920x1080
done
unset COMPOSITOR

within() { awk -v a="$1" -v b="$2" 'BEGIN {exit !(a <= b)}'; }
verdict() { if within "$1" "$2"; then echo "met"; else echo "**missed**"; fi; }
times() { awk -v a="$1" -v k="$2" 'BEGIN {printf "%.2f", a * k}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}'; }

sizes=(pelto.hd xp.hd ref.hd pelto.4k xp.4k ref.4k)
composited=(pelto.xcompmgr ref.xcompmgr pelto.picom ref.picom)
for key in "${composited[@]}"; do R[$key.desk]=$(sum "${R[$key.wm]}" "${R[$key.panel]}"); done

cat <<EOF
| ${seconds} s, 30 characters, % of one core | pelto 1920×1080 | xpenguins 1920×1080 | reference 1920×1080 | pelto 3840×2160 | xpenguins 3840×2160 | reference 3840×2160 |
|---|---:|---:|---:|---:|---:|---:|
$(row program prog "${sizes[@]}")
$(row "X server (Xvfb)" x "${sizes[@]}")
$(row "window manager (openbox)" wm "${sizes[@]}")
$(row "panel (tint2)" panel "${sizes[@]}")
$(row "whole desktop" all "${sizes[@]}")
$(row "program's peak resident memory (VmHWM), MiB" peak "${sizes[@]}")

| ${seconds} s at 1920×1080 under a compositor, % of one core | pelto, xcompmgr | reference, xcompmgr | pelto, picom | reference, picom |
|---|---:|---:|---:|---:|
$(row program prog "${composited[@]}")
$(row "X server (Xvfb)" x "${composited[@]}")
$(row "window manager and panel" desk "${composited[@]}")
$(row compositor comp "${composited[@]}")
$(row "whole desktop" all "${composited[@]}")

A Qt program that only ticks every 60 ms (bench/reference/qt_tick.cpp), 1920×1080: ${R[qt.hd.prog]} % of one core, $(ratio "${R[qt.hd.prog]}" "${R[xp.hd.prog]}") × xpenguins's own CPU.

Targets for pelto:
- own CPU at most 1.5 × xpenguins's: 1920×1080 $(ratio "${R[pelto.hd.prog]}" "${R[xp.hd.prog]}") ×, $(verdict "${R[pelto.hd.prog]}" "$(times "${R[xp.hd.prog]}" 1.5)"); 3840×2160 $(ratio "${R[pelto.4k.prog]}" "${R[xp.4k.prog]}") ×, $(verdict "${R[pelto.4k.prog]}" "$(times "${R[xp.4k.prog]}" 1.5)")
- whole desktop at most 1.2 × xpenguins's: 1920×1080 $(ratio "${R[pelto.hd.all]}" "${R[xp.hd.all]}") ×, $(verdict "${R[pelto.hd.all]}" "$(times "${R[xp.hd.all]}" 1.2)"); 3840×2160 $(ratio "${R[pelto.4k.all]}" "${R[xp.4k.all]}") ×, $(verdict "${R[pelto.4k.all]}" "$(times "${R[xp.4k.all]}" 1.2)")
- under a compositor, the whole desktop at most 1.1 × the reference's: xcompmgr $(ratio "${R[pelto.xcompmgr.all]}" "${R[ref.xcompmgr.all]}") ×, $(verdict "${R[pelto.xcompmgr.all]}" "$(times "${R[ref.xcompmgr.all]}" 1.1)"); picom $(ratio "${R[pelto.picom.all]}" "${R[ref.picom.all]}") ×, $(verdict "${R[pelto.picom.all]}" "$(times "${R[ref.picom.all]}" 1.1)")
- peak memory at most 40 MiB at 1920×1080: ${R[pelto.hd.peak]}, $(verdict "${R[pelto.hd.peak]}" 40); at 3840×2160 at most 1.1 × that: $(ratio "${R[pelto.4k.peak]}" "${R[pelto.hd.peak]}") ×, $(verdict "${R[pelto.4k.peak]}" "$(times "${R[pelto.hd.peak]}" 1.1)")
EOF
