#!/usr/bin/env bash
# What a tick costs the whole machine, beside xpenguins (Debian's xpenguins,
# another shaped-window desktop toy, as `xpenguins -n 30 -m 60`), in one run:
#   - at 1920x1080 and at 3840x2160: Xvfb with openbox and a tint2 panel, as
#     in the end-to-end tests, 30 characters (pelto's chosen through the popup
#     menu with XTest presses and keys), over SECONDS each;
#   - once more at 1920x1080 under xcompmgr.
# For each: CPU seconds per second (utime + stime deltas from /proc/<pid>/stat)
# of the program, the X server, the window manager, the panel and the
# compositor, and the program's peak resident memory (VmHWM). Every desktop is
# fresh; pelto and xpenguins take turns. Prints Markdown tables and the
# targets.
#
#   bench/whole_process.sh [SECONDS]     default 20
#
# Uses the release build of pelto (build/release) and the end-to-end tests'
# probe (build/test) to find an ant pixel to press.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD
seconds=${1:-20}

scripts/setup >/dev/null
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" >/dev/null
cmake --preset test >/dev/null
cmake --build --preset test --target pelto_e2e_probe -j "$(nproc)" >/dev/null
export PELTO=$root/build/release/pelto
export PELTO_PROBE=$root/build/test/tests/e2e/pelto_e2e_probe

source tests/e2e/lib.sh
work=$(mktemp -d /tmp/pelto-bench.XXXXXX)
E2E_OUT=$work
trap 'desktop_stop; rm -rf "$work"' EXIT

tck=$(getconf CLK_TCK)
# utime + stime of a process, in clock ticks (fields 14 and 15; the command
# name in field 2 is in brackets and may hold spaces).
cpu_ticks() { sed -E 's/^.*\) //' "/proc/$1/stat" | awk '{print $12 + $13}'; }
peak_kb() { awk '/^VmHWM:/ {print $2}' "/proc/$1/status"; }
# The process of the desktop we started whose command is NAME (none: empty).
started() {
  local p
  for p in "${E2E_PIDS[@]}"; do
    [[ $(cat "/proc/$p/comm" 2>/dev/null) == "$1" ]] && { echo "$p"; return; }
  done
}
percent() { awk -v d="$1" -v hz="$tck" -v ms="$2" 'BEGIN {printf "%.2f", 100 * d / hz / (ms / 1000)}'; }
sum() { awk -v a="$1" -v b="$2" -v c="${3:-0}" 'BEGIN {printf "%.2f", a + b + c}'; }

# measure KEY PID: the program and the desktop's processes over the run.
declare -A R
measure() {
  local key=$1 pid=$2 role p t0 t1 wall_ms
  local -A pids=([prog]=$pid [x]=$(started Xvfb) [wm]=$(started openbox) [panel]=$(started tint2)
    [comp]=$(started xcompmgr))
  local -A before
  for role in "${!pids[@]}"; do
    p=${pids[$role]}
    [[ -n $p ]] && before[$role]=$(cpu_ticks "$p")
  done
  t0=$(date +%s%N)
  sleep "$seconds"
  t1=$(date +%s%N)
  kill -0 "$pid" 2>/dev/null || fail "$key ended during the measurement"
  wall_ms=$(((t1 - t0) / 1000000))
  for role in "${!before[@]}"; do
    R[$key.$role]=$(percent $(($(cpu_ticks "${pids[$role]}") - ${before[$role]})) "$wall_ms")
  done
  R[$key.comp]=${R[$key.comp]:--}
  R[$key.sum]=$(sum "${R[$key.prog]}" "${R[$key.x]}")
  R[$key.peak]=$(awk -v kb="$(peak_kb "$pid")" 'BEGIN {printf "%.1f", kb / 1024}')
  echo "bench: $key: program ${R[$key.prog]} %, X ${R[$key.x]} %, openbox ${R[$key.wm]} %," \
    "tint2 ${R[$key.panel]} %, xcompmgr ${R[$key.comp]} % of one core over ${wall_ms} ms;" \
    "peak RSS ${R[$key.peak]} MiB" >&2
}

run_pelto() {
  local key=$1 size=$2
  desktop_start "$size" "$work/$key"
  E2E_OUT=$work/$key
  pelto_start "$E2E_OUT"
  choose_count 30
  count_ants 30 40
  ((ANTS_SEEN == 30)) || fail "asked for 30 ants through the menu, saw at most $ANTS_SEEN"
  "$PELTO_PROBE" popups | grep -q . && fail "the menu is still open"
  sleep 1
  measure "$key" "$PELTO_PID"
  desktop_stop
}

run_xpenguins() {
  local key=$1 size=$2 xp
  desktop_start "$size" "$work/$key"
  xpenguins -q -n 30 -m 60 >"$work/$key/xpenguins.log" 2>&1 &
  xp=$!
  E2E_PIDS+=("$xp")
  sleep 2  # the penguins fall in from the top first
  measure "$key" "$xp"
  desktop_stop
}

run_pelto pelto.hd 1920x1080
run_xpenguins xp.hd 1920x1080
run_pelto pelto.4k 3840x2160
run_xpenguins xp.4k 3840x2160
export E2E_COMPOSITOR=1
run_pelto pelto.cm 1920x1080
run_xpenguins xp.cm 1920x1080
unset E2E_COMPOSITOR

within() { awk -v a="$1" -v b="$2" 'BEGIN {exit !(a <= b)}'; }
verdict() { if within "$1" "$2"; then echo "met"; else echo "**missed**"; fi; }
times() { awk -v a="$1" -v k="$2" 'BEGIN {printf "%.2f", a * k}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}'; }

cat <<EOF
| ${seconds} s, 30 characters, % of one core | pelto 1920×1080 | xpenguins 1920×1080 | pelto 3840×2160 | xpenguins 3840×2160 |
|---|---:|---:|---:|---:|
| program | ${R[pelto.hd.prog]} | ${R[xp.hd.prog]} | ${R[pelto.4k.prog]} | ${R[xp.4k.prog]} |
| X server (Xvfb) | ${R[pelto.hd.x]} | ${R[xp.hd.x]} | ${R[pelto.4k.x]} | ${R[xp.4k.x]} |
| program + X server | ${R[pelto.hd.sum]} | ${R[xp.hd.sum]} | ${R[pelto.4k.sum]} | ${R[xp.4k.sum]} |
| window manager (openbox) | ${R[pelto.hd.wm]} | ${R[xp.hd.wm]} | ${R[pelto.4k.wm]} | ${R[xp.4k.wm]} |
| panel (tint2) | ${R[pelto.hd.panel]} | ${R[xp.hd.panel]} | ${R[pelto.4k.panel]} | ${R[xp.4k.panel]} |
| program's peak resident memory (VmHWM), MiB | ${R[pelto.hd.peak]} | ${R[xp.hd.peak]} | ${R[pelto.4k.peak]} | ${R[xp.4k.peak]} |

| ${seconds} s at 1920×1080 under xcompmgr, % of one core | pelto | xpenguins |
|---|---:|---:|
| program | ${R[pelto.cm.prog]} | ${R[xp.cm.prog]} |
| X server (Xvfb) | ${R[pelto.cm.x]} | ${R[xp.cm.x]} |
| compositor (xcompmgr) | ${R[pelto.cm.comp]} | ${R[xp.cm.comp]} |
| program + X server + compositor | $(sum "${R[pelto.cm.prog]}" "${R[pelto.cm.x]}" "${R[pelto.cm.comp]}") | $(sum "${R[xp.cm.prog]}" "${R[xp.cm.x]}" "${R[xp.cm.comp]}") |

Targets for pelto:
- own CPU at most 0.5 % of a core: 1920×1080 ${R[pelto.hd.prog]}, $(verdict "${R[pelto.hd.prog]}" 0.5); 3840×2160 ${R[pelto.4k.prog]}, $(verdict "${R[pelto.4k.prog]}" 0.5)
- program + X server at most 1.5 × xpenguins's: 1920×1080 $(ratio "${R[pelto.hd.sum]}" "${R[xp.hd.sum]}") ×, $(verdict "${R[pelto.hd.sum]}" "$(times "${R[xp.hd.sum]}" 1.5)"); 3840×2160 $(ratio "${R[pelto.4k.sum]}" "${R[xp.4k.sum]}") ×, $(verdict "${R[pelto.4k.sum]}" "$(times "${R[xp.4k.sum]}" 1.5)")
- peak memory at most 40 MiB at 1920×1080: ${R[pelto.hd.peak]}, $(verdict "${R[pelto.hd.peak]}" 40); at 3840×2160 at most 1.1 × that: $(ratio "${R[pelto.4k.peak]}" "${R[pelto.hd.peak]}") ×, $(verdict "${R[pelto.4k.peak]}" "$(times "${R[pelto.hd.peak]}" 1.1)")
EOF
