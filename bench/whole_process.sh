#!/usr/bin/env bash
# What a tick costs the whole machine: under Xvfb at 1920x1080 (with openbox
# and a tint2 panel, as in the end-to-end tests) and 30 ants, chosen through
# the popup menu with XTest presses and keys, over 20 seconds:
#   - CPU seconds per second of the program and of the X server
#     (utime + stime deltas from /proc/<pid>/stat),
#   - the program's peak resident memory (VmHWM from /proc/<pid>/status),
# beside the same figures for `xpenguins -n 30 -m 60` (Debian's xpenguins,
# another shaped-window desktop toy), each run on its own fresh Xvfb, one
# after the other. Prints a Markdown table.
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

# measure NAME PID: samples the process and the X server over the run.
measure() {
  local name=$1 pid=$2 xpid=${E2E_PIDS[0]} p0 x0 t0 p1 x1 t1
  p0=$(cpu_ticks "$pid") x0=$(cpu_ticks "$xpid") t0=$(date +%s%N)
  sleep "$seconds"
  p1=$(cpu_ticks "$pid") x1=$(cpu_ticks "$xpid") t1=$(date +%s%N)
  kill -0 "$pid" 2>/dev/null || fail "$name ended during the measurement"
  local wall_ms=$(((t1 - t0) / 1000000))
  # CPU seconds per second, as a percentage of one core.
  R_PROG[$name]=$(awk -v d=$((p1 - p0)) -v hz="$tck" -v ms="$wall_ms" 'BEGIN {printf "%.2f", 100 * d / hz / (ms / 1000)}')
  R_X[$name]=$(awk -v d=$((x1 - x0)) -v hz="$tck" -v ms="$wall_ms" 'BEGIN {printf "%.2f", 100 * d / hz / (ms / 1000)}')
  R_SUM[$name]=$(awk -v a="${R_PROG[$name]}" -v b="${R_X[$name]}" 'BEGIN {printf "%.2f", a + b}')
  R_PEAK[$name]=$(awk -v kb="$(peak_kb "$pid")" 'BEGIN {printf "%.1f", kb / 1024}')
  echo "bench: $name: program ${R_PROG[$name]} %, X server ${R_X[$name]} % of one core over ${wall_ms} ms; peak RSS ${R_PEAK[$name]} MiB" >&2
}
declare -A R_PROG R_X R_SUM R_PEAK

# pelto, 30 ants chosen through the menu.
desktop_start 1920x1080 "$work/pelto"
E2E_OUT=$work/pelto
pelto_start "$E2E_OUT"
choose_count 30
count_ants 30 40
((ANTS_SEEN == 30)) || fail "asked for 30 ants through the menu, saw at most $ANTS_SEEN"
"$PELTO_PROBE" popups | grep -q . && fail "the menu is still open"
sleep 1
measure pelto "$PELTO_PID"
desktop_stop

# xpenguins on a fresh desktop of its own.
desktop_start 1920x1080 "$work/xpenguins"
xpenguins -q -n 30 -m 60 >"$work/xpenguins.log" 2>&1 &
xp=$!
E2E_PIDS+=("$xp")
sleep 2  # the penguins fall in from the top first
measure xpenguins "$xp"
desktop_stop

within() { awk -v a="$1" -v b="$2" 'BEGIN {exit !(a <= b)}'; }
verdict() { if within "$1" "$2"; then echo "met"; else echo "**missed**"; fi; }
twice=$(awk -v s="${R_SUM[xpenguins]}" 'BEGIN {printf "%.2f", 2 * s}')

cat <<EOF
| ${seconds} s at 1920x1080, 30 characters | pelto | xpenguins -n 30 -m 60 | target for pelto |
|---|---:|---:|---|
| program CPU, % of one core | ${R_PROG[pelto]} | ${R_PROG[xpenguins]} | < 1: $(verdict "${R_PROG[pelto]}" 0.999) |
| X server (Xvfb) CPU, % of one core | ${R_X[pelto]} | ${R_X[xpenguins]} | |
| program + X server | ${R_SUM[pelto]} | ${R_SUM[xpenguins]} | ≤ 2 × xpenguins = ${twice}: $(verdict "${R_SUM[pelto]}" "$twice") |
| program's peak resident memory (VmHWM), MiB | ${R_PEAK[pelto]} | ${R_PEAK[xpenguins]} | < 60: $(verdict "${R_PEAK[pelto]}" 59.999) |
EOF
