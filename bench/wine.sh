#!/usr/bin/env bash
# The Windows program under Wine beside the Linux program, at 1920x1080 and
# at 3840x2160, each run on an Xvfb of its own with no window manager, both
# programs with their ten ants (the count every start has):
#   - the Windows program in a Wine virtual desktop of that size (`wine
#     explorer /desktop=bench,WxH pelto.exe`, a Wine prefix of its own);
#   - the Linux release build on the bare Xvfb (its window is unmanaged and
#     needs no window manager to show its ants).
# Counted over SECONDS once the ants have walked for a few: CPU seconds per
# second (the scheduler's run time of every thread, as bench/whole_process.sh
# counts it) of the program, of Wine's server, of the Wine desktop's explorer
# process, of the prefix's other Wine processes and of the X server; and the
# Windows program's peak working set, which Wine reports from its process's
# VmHWM (GetProcessMemoryInfo's PeakWorkingSetSize), read at the end. Prints
# Markdown tables.
#
#   bench/wine.sh [EXE] [SECONDS]     default build/win32/pelto.exe (built), 20
#
# Builds build/release and the end-to-end probe (build/test) as
# bench/desktop.sh does.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${2:-20}
[[ $seconds =~ ^[0-9]+$ ]] || { echo "usage: bench/wine.sh [EXE] [SECONDS]" >&2; exit 2; }
cd "$root"
if [[ -z ${1:-} ]]; then
  cmake --preset win32 >/dev/null
  cmake --build --preset win32 --target pelto >"$root/build/win32/bench-build.log" ||
    { echo "wine.sh: the win32 build failed (build/win32/bench-build.log)" >&2; exit 1; }
fi
exe=$(realpath -- "${1:-build/win32/pelto.exe}")
[[ -f $exe ]] || { echo "wine.sh: no $exe" >&2; exit 1; }

source bench/desktop.sh wine

# A prefix of its own, so that a check running beside it is left alone.
export WINEPREFIX=$root/build/win32/wineprefix-bench WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
trap 'wineserver -k 2>/dev/null || true; desktop_stop; rm -rf "$work"' EXIT
warmup=3

# Every Linux process of our prefix: pid, command name and command line.
wine_processes() {
  local d
  for d in /proc/[0-9]*; do
    # Not grep -q: its early exit would fail the pipe on SIGPIPE.
    tr '\0' '\n' 2>/dev/null <"$d/environ" | grep -xF "WINEPREFIX=$WINEPREFIX" >/dev/null || continue
    printf '%s\t%s\t%s\n' "${d#/proc/}" "$(cat "$d/comm" 2>/dev/null)" \
      "$(tr '\0' ' ' 2>/dev/null <"$d/cmdline")"
  done
}
# The roles of the prefix's processes, as "role pid" lines: the program
# (explorer's command line names it too, but not first), the virtual
# desktop's explorer, the server, and the other Windows processes Wine runs
# (services, devices, ...).
wine_roles() {
  local name
  name=$(basename "$exe")
  wine_processes | awk -F'\t' -v name="$name" '{
    split($3, w, " "); first = tolower(w[1]); sub(/.*[\\\/]/, "", first)
    if (first == tolower(name)) print "prog", $1
    else if ($2 == "explorer.exe" && index($3, "/desktop=bench,")) print "desktop", $1
    else if ($2 ~ /^wineserver/) print "server", $1
    else if ($2 ~ /\.exe$/) print "other", $1
  }'
}

# wine_ants DIR: ANTS_SEEN, the most ants the probe sees in 40 frames of the
# Windows program's window, against the Wine desktop's plain colour. Its
# frame is not the window manager's here, so only the count is taken.
wine_ants() {
  local win line n i
  win=$(xdotool search --name '^Form1$' | head -n 1)
  convert -size "${SCREEN_W}x${SCREEN_H}" "xc:#$("$PELTO_PROBE" pixel 1 1)" -depth 8 "$1/base.ppm"
  ANTS_SEEN=0
  for ((i = 0; i < 40 && ANTS_SEEN < 10; i++)); do
    line=$("$PELTO_PROBE" frame "$win" --base "$1/base.ppm") || fail "probe frame failed"
    n=$(sed -n 's/.* ants=\([0-9]*\).*/\1/p' <<<"$line")
    ((${n:-0} > ANTS_SEEN)) && ANTS_SEEN=$n
    sleep 0.07
  done
}

run_wine() {
  local key=$1 size=$2 dir=$work/$1 pid line roles=()
  xserver_start "$size" "$dir"
  wait_for 10 "Xvfb to answer" xdpyinfo
  wineboot -i >/dev/null 2>&1 || true
  wine explorer "/desktop=bench,$size" "$exe" >"$dir/wine.log" 2>&1 &
  E2E_PIDS+=($!)
  wait_for 60 "the Windows program's window" xdotool search --name '^Form1$'
  wine_ants "$dir"
  ((ANTS_SEEN == 10)) || fail "$key: saw at most $ANTS_SEEN of the ten ants in the Wine desktop"
  sleep "$warmup"
  while read -r line; do roles+=("${line% *}=${line#* }"); done < <(wine_roles)
  pid=$(printf '%s\n' "${roles[@]}" | sed -n 's/^prog=//p')
  [[ $(wc -w <<<"$pid") == 1 ]] || fail "$key: not one program process in the prefix ($pid)"
  measure "$key" "${roles[@]}" x="$(started Xvfb)"
  kill -0 "$pid" 2>/dev/null || fail "$key: the program ended during the measurement"
  R[$key.peak]=$(mib "$(peak_kb "$pid")")
  R[$key.rss]=$(mib "$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")")
  wineserver -k 2>/dev/null || true
  desktop_stop
}

run_linux() {
  local key=$1 size=$2
  E2E_OUT=$work/$key
  xserver_start "$size" "$E2E_OUT"
  wait_for 10 "Xvfb to answer" xdpyinfo
  xsetroot -solid "$E2E_BG"
  bare_base "$E2E_OUT/base.ppm"
  WORK_H=$SCREEN_H
  pelto_start "$E2E_OUT"
  count_ants 10 40
  ((ANTS_SEEN == 10)) || fail "$key: saw at most $ANTS_SEEN of the ten ants on the bare Xvfb"
  sleep "$warmup"
  measure "$key" prog="$PELTO_PID" x="$(started Xvfb)"
  pelto_running || fail "$key: the program ended during the measurement"
  R[$key.peak]=$(mib "$(peak_kb "$PELTO_PID")")
  desktop_stop
}

keys=()
for size in 1920x1080 3840x2160; do
  run_wine "wine.$size" "$size"
  run_linux "linux.$size" "$size"
  keys+=("wine.$size" "linux.$size")
done

echo "| virtual desktop | peak working set (VmHWM), MiB | working set at the end (VmRSS), MiB |"
echo "|---|---:|---:|"
for size in 1920x1080 3840x2160; do
  echo "| ${size/x/×} | ${R[wine.$size.peak]} | ${R[wine.$size.rss]} |"
done
echo
cat <<TABLE
| ${seconds} s, 10 ants, no window manager, % of one core | under Wine 1920×1080 | Linux 1920×1080 | under Wine 3840×2160 | Linux 3840×2160 |
|---|---:|---:|---:|---:|
$(row "program" prog "${keys[@]}")
$(row "Wine's server (wineserver)" server "${keys[@]}")
$(row "Wine's desktop (explorer.exe /desktop)" desktop "${keys[@]}")
$(row "Wine's other processes (services, devices, ...)" other "${keys[@]}")
$(row "X server (Xvfb)" x "${keys[@]}")
$(row "all of them" all "${keys[@]}")
$(row "program's peak resident memory (VmHWM), MiB" peak "${keys[@]}")
TABLE
