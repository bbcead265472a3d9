# Shared by bench/whole_process.sh, bench/syscalls.sh and bench/wine.sh: the
# release program, the end-to-end probe and the raw-X11 reference built, the
# virtual desktop's steps (tests/e2e/lib.sh) sourced, a work folder removed on
# exit, and what a process has cost.
#   source bench/desktop.sh NAME     from the repository's root; sets root,
#                                    reference, qt_tick, work, PELTO and
#                                    PELTO_PROBE
root=$PWD
scripts/setup >/dev/null
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" >/dev/null
cmake --preset test >/dev/null
cmake --build --preset test --target pelto_e2e_probe pelto_raw_reshape pelto_qt_tick -j "$(nproc)" >/dev/null
export PELTO=$root/build/release/pelto
export PELTO_PROBE=$root/build/test/tests/e2e/pelto_e2e_probe
reference=$root/build/test/bench/pelto_raw_reshape
qt_tick=$root/build/test/bench/pelto_qt_tick

source tests/e2e/lib.sh
work=$(mktemp -d "/tmp/pelto-$1.XXXXXX")
E2E_OUT=$work
trap 'desktop_stop; rm -rf "$work"' EXIT

# The CPU time of a process's threads in nanoseconds, from the scheduler's
# own count (the first field of each thread's schedstat): utime and stime
# come in clock ticks of 10 ms, and a program using 0.15 % of a core gets
# three of them in 20 s. A thread or process that has ended counts nothing
# instead of ending the script.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%d", s}' || true; }
peak_kb() { awk '/^VmHWM:/ {print $2}' "/proc/$1/status"; }
# The process of the desktop we started whose command is NAME (none: empty).
started() {
  local p
  for p in "${E2E_PIDS[@]}"; do
    [[ $(cat "/proc/$p/comm" 2>/dev/null) == "$1" ]] && { echo "$p"; return; }
  done
}
# percent NANOSECONDS MILLISECONDS: CPU time over a wall time, in % of a core.
percent() { awk -v d="$1" -v ms="$2" 'BEGIN {printf "%.2f", 100 * d / (ms * 1e6)}'; }
