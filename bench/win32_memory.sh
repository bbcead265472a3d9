#!/usr/bin/env bash
# The Windows program's peak working set under Wine, in a Wine virtual
# desktop of 1920x1080 and one of 3840x2160 (each on an Xvfb of its own),
# with its ten ants walking for a while. Wine reports a process's VmHWM as
# its peak working set (GetProcessMemoryInfo's PeakWorkingSetSize), so that
# is what is read, from /proc, at the end of each run. Prints a Markdown row
# per size.
#
#   bench/win32_memory.sh [EXE] [SECONDS]     default build/win32/pelto.exe, 20
#
# Needs scripts/setup --win32 and, for the default EXE, the win32 build.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
exe=$(realpath "${1:-$root/build/win32/pelto.exe}")
seconds=${2:-20}
[ -f "$exe" ] || { echo "win32_memory: no $exe (cmake --build --preset win32)" >&2; exit 1; }
[[ $seconds =~ ^[0-9]+$ ]] || { echo "usage: bench/win32_memory.sh [EXE] [SECONDS]" >&2; exit 2; }

# A prefix of its own, so that a check running beside it is left alone.
export WINEPREFIX=$root/build/win32/wineprefix-memory WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
xvfb=
cleanup() {
  wineserver -k 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT

# The Linux process that runs $exe in our prefix.
program_pid() {
  local d name
  name=$(basename "$exe")
  for d in /proc/[0-9]*; do
    # Its first word is the program itself (explorer's names it too).
    tr '\0' '\n' 2>/dev/null <"$d/cmdline" | head -n1 | grep -qiE "(^|[\\/])$name\$" || continue
    tr '\0' '\n' 2>/dev/null <"$d/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX" || continue
    basename "$d"
    return 0
  done
  return 1
}
kib() { awk -v k="$1:" '$1 == k {print $2}' "/proc/$2/status"; }

echo "| virtual desktop | peak working set (VmHWM), MiB | working set at the end (VmRSS), MiB |"
echo "|---|---:|---:|"
for size in 1920x1080 3840x2160; do
  fifo=$(mktemp -u /tmp/pelto-win32-memory.XXXXXX)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  xvfb=$!
  read -r -t 20 n <"$fifo" || { echo "win32_memory: Xvfb did not start" >&2; exit 1; }
  rm -f "$fifo"
  export DISPLAY=:$n
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  wineboot -i >/dev/null 2>&1 || true
  wine explorer "/desktop=memory,$size" "$exe" >/dev/null 2>&1 &
  pid=
  for _ in $(seq 150); do
    pid=$(program_pid) && xdotool search --name '^Form1$' >/dev/null 2>&1 && break
    sleep 0.2
  done
  [ -n "$pid" ] || { echo "win32_memory: the program did not start at $size" >&2; exit 1; }
  sleep "$seconds"
  kill -0 "$pid" 2>/dev/null || { echo "win32_memory: the program ended at $size" >&2; exit 1; }
  hwm=$(kib VmHWM "$pid")
  rss=$(kib VmRSS "$pid")
  printf '| %s | %.1f | %.1f |\n' "${size/x/×}" "$(echo "$hwm / 1024" | bc -l)" \
    "$(echo "$rss / 1024" | bc -l)"
  wineserver -k 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  xvfb=
done
