#!/usr/bin/env bash
# What one 60 ms tick asks of the kernel: system calls and wake-ups per tick
# of pelto with 30 ants, beside xpenguins and the raw-X11 reference
# (bench/reference), each on a fresh 1920x1080 desktop (Xvfb, openbox,
# tint2). Wake-ups are the voluntary context switches of all the process's
# threads (/proc/<pid>/task/*/status) over SECONDS untraced, then system
# calls are counted by `strace -c -f` (every thread) over SECONDS more; both
# divided by the ticks each part lasted. Prints a Markdown table and the calls that make up pelto's ticks.
#
#   bench/syscalls.sh [SECONDS]     default 12
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
seconds=${1:-12}

scripts/setup >/dev/null
command -v strace >/dev/null || { echo "syscalls: needs strace (scripts/setup installs it)" >&2; exit 1; }
source bench/desktop.sh syscalls

# Voluntary context switches of every thread of a process.
switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches:/ {n += $2} END {print n + 0}'; }

declare -A R
# count KEY PID: system calls and wake-ups per tick over the run.
count() {
  local key=$1 pid=$2 s0 s1 t0 t1 ticks calls
  # Wake-ups first, untraced: strace's own stops would count as switches.
  s0=$(switches "$pid")
  t0=$(date +%s%N)
  sleep "$seconds"
  t1=$(date +%s%N)
  s1=$(switches "$pid")
  R[$key.wakes]=$(awk -v s=$((s1 - s0)) -v ns=$((t1 - t0)) 'BEGIN {printf "%.1f", s / (ns / 1e6 / 60)}')
  t0=$(date +%s%N)
  timeout -s INT "$seconds" strace -c -f -q -p "$pid" -o "$work/$key.strace" 2>/dev/null || true
  t1=$(date +%s%N)
  kill -0 "$pid" 2>/dev/null || fail "$key ended during the count"
  ticks=$(awk -v ns=$((t1 - t0)) 'BEGIN {printf "%.1f", ns / 1e6 / 60}')
  calls=$(awk '$NF == "total" {print $4}' "$work/$key.strace")  # the count; the errors column is empty where none failed
  R[$key.calls]=$(awk -v c="${calls:-0}" -v t="$ticks" 'BEGIN {printf "%.1f", c / t}')
  R[$key.threads]=$(ls /proc/"$pid"/task | wc -l)
  echo "syscalls: $key: ${R[$key.calls]} system calls and ${R[$key.wakes]} wake-ups per tick" >&2
}

desktop_start 1920x1080 "$work/pelto"
E2E_OUT=$work/pelto
pelto_start "$E2E_OUT"
choose_count 30
count_ants 30 40
sleep 1
count pelto "$PELTO_PID"
desktop_stop

desktop_start 1920x1080 "$work/xp"
xpenguins -q -n 30 -m 60 >"$work/xp/xpenguins.log" 2>&1 &
E2E_PIDS+=($!)
sleep 2
count xp "$!"
desktop_stop

desktop_start 1920x1080 "$work/ref"
"$reference" 30 >"$work/ref/reference.log" 2>&1 &
E2E_PIDS+=($!)
sleep 2
count ref "$!"
desktop_stop

cat <<EOF
| ${seconds} s at 1920×1080, 30 characters, per 60 ms tick | pelto | xpenguins | reference |
|---|---:|---:|---:|
| system calls (all threads) | ${R[pelto.calls]} | ${R[xp.calls]} | ${R[ref.calls]} |
| wake-ups (voluntary context switches, all threads) | ${R[pelto.wakes]} | ${R[xp.wakes]} | ${R[ref.wakes]} |
| threads | ${R[pelto.threads]} | ${R[xp.threads]} | ${R[ref.threads]} |

pelto's calls (strace -c -f):
EOF
sed -n '1,/^-.*total/p' "$work/pelto.strace" | sed 's/^/    /'
