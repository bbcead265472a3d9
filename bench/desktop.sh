# Shared by bench/whole_process.sh, bench/syscalls.sh and bench/wine.sh: the
# release program, the end-to-end probe and the raw-X11 reference built, the
# virtual desktop's steps (tests/e2e/lib.sh) sourced, a work folder removed on
# exit, what a process has cost and the tables' rows.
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
  return 0
}
# percent NANOSECONDS MILLISECONDS: CPU time over a wall time, in % of a core.
percent() { awk -v d="$1" -v ms="$2" 'BEGIN {printf "%.2f", 100 * d / (ms * 1e6)}'; }

# measure KEY ROLE=PID...: CPU over the run, in % of one core, per role (the
# pids of a role summed); a process that ends during it (one of Wine's
# start-up helpers) counts nothing.
declare -A R
measure() {
  local key=$1 arg role p t0 t1 wall_ms now
  shift
  local -A before after
  for arg in "$@"; do before[$arg]=$(cpu_ns "${arg#*=}"); done
  t0=$(date +%s%N)
  sleep "$seconds"
  t1=$(date +%s%N)
  for arg in "$@"; do after[$arg]=$(cpu_ns "${arg#*=}"); done
  wall_ms=$(((t1 - t0) / 1000000))
  local -A ns
  for arg in "$@"; do
    role=${arg%%=*}
    now=${after[$arg]}
    ((now >= ${before[$arg]})) || now=${before[$arg]}
    ns[$role]=$((${ns[$role]:-0} + now - ${before[$arg]}))
  done
  local all=0
  for role in "${!ns[@]}"; do
    R[$key.$role]=$(percent "${ns[$role]}" "$wall_ms")
    all=$((all + ns[$role]))
  done
  R[$key.all]=$(percent "$all" "$wall_ms")
  echo "bench: $key over $wall_ms ms:$(for role in "${!ns[@]}"; do printf ' %s %s %%' "$role" "${R[$key.$role]}"; done)" >&2
}
mib() { awk -v kb="$1" 'BEGIN {printf "%.1f", kb / 1024}'; }
row() { # row LABEL FIELD KEY...
  local line="| $1 |" field=$2 key
  shift 2
  for key in "$@"; do line+=" ${R[$key.$field]:-–} |"; done
  echo "$line"
}
