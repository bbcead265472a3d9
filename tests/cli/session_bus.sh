#!/usr/bin/env bash
# Without a session bus (DBUS_SESSION_BUS_ADDRESS unset, none in
# XDG_RUNTIME_DIR, as under a bare X session or a start from cron) the
# program runs without one: it starts no other program (no dbus-launch, no
# bus daemon left after it) and writes no file in its home or temporary
# folder. With a bus, named by the variable or the user's own in
# XDG_RUNTIME_DIR, it still joins it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"
e2e_init session_bus
# Autolaunching needs dbus-launch: without it there would be no fault to see.
command -v dbus-launch >/dev/null || fail "dbus-launch is not installed (package dbus-x11)"
command -v dbus-send >/dev/null || fail "dbus-send is not installed (package dbus-bin)"
desktop_start 800x600 "$E2E_OUT"

ants_shown() { [[ -n $("$PELTO_PROBE" find --class pelto --name Form1 2>/dev/null) ]]; }

# on_bus ADDRESS PID: a connection of process PID is on the bus.
on_bus() {
  local name
  for name in $(dbus-send --bus="$1" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.ListNames | grep -o '":[0-9.]*"' | tr -d '"'); do
    dbus-send --bus="$1" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.GetConnectionUnixProcessID "string:$name" 2>/dev/null |
      grep -qw "uint32 $2" && return 0
  done
  return 1
}

# Processes that carry MARK in their environment: the program's own and
# whatever it started, whichever session or parent they moved to.
marked() {
  local env
  for env in /proc/[0-9]*/environ; do
    grep -qzx "PELTO_TEST_MARK=$1" "$env" 2>/dev/null && echo "${env//[^0-9]/}"
  done
  return 0
}

# A bus of the test's own; its runtime files go to a folder of its own, so
# that the program's runtime folder shows only what the program writes.
bus_start() {
  mkdir -p -m 700 "$E2E_OUT/bus-runtime"
  XDG_RUNTIME_DIR=$E2E_OUT/bus-runtime \
    dbus-daemon --session --nofork --address="unix:path=$1" >"$E2E_OUT/dbus-daemon.log" 2>&1 &
  BUS_PID=$!
  E2E_PIDS+=("$BUS_PID")
  wait_for 10 "a session bus at $1" test -S "$1"
}
bus_stop() {
  kill "$BUS_PID" && wait "$BUS_PID" 2>/dev/null || true
  forget_pid "$BUS_PID"
  rm -f "$1"
}

# row WHAT BUS: BUS is none, env (the variable names it) or user (the
# user's bus in XDG_RUNTIME_DIR, the variable unset).
row() {
  local what=$1 bus=$2 address= user_bus=$XDG_RUNTIME_DIR/bus
  local home=$E2E_OUT/$bus/home tmp=$E2E_OUT/$bus/tmp mark="session-bus-$$-$bus"
  mkdir -p "$home" "$tmp"
  local bus_env=(-u DBUS_SESSION_BUS_ADDRESS) runtime_before
  runtime_before=$(ls -A "$XDG_RUNTIME_DIR")
  case $bus in
    none) [[ ! -e $user_bus ]] || fail "$what: $user_bus is there" ;;
    env)
      bus_start "$E2E_OUT/env-bus"
      address=unix:path=$E2E_OUT/env-bus
      bus_env=(DBUS_SESSION_BUS_ADDRESS="$address")
      ;;
    user)
      bus_start "$user_bus"
      address=unix:path=$user_bus
      ;;
  esac
  env -u XDG_CONFIG_HOME "${bus_env[@]}" HOME="$home" TMPDIR="$tmp" PELTO_TEST_MARK="$mark" \
    "$PELTO" >"$E2E_OUT/$bus/pelto.log" 2>&1 &
  local pid=$! rc=0
  E2E_PIDS+=("$pid")
  wait_for 20 "$what: the ants' window" ants_shown
  if [[ -n $address ]]; then
    wait_for 10 "$what: pelto on the bus" on_bus "$address" "$pid"
  fi
  kill -TERM "$pid"
  wait "$pid" || rc=$?
  forget_pid "$pid"
  ((rc == 0)) || fail "$what: pelto ended with status $rc ($(head -c 300 "$E2E_OUT/$bus/pelto.log"))"
  [[ -n $address ]] && bus_stop "${address#unix:path=}"

  # Anything it started has its environment: nothing may be left of it.
  local left
  left=$(marked "$mark")
  [[ -z $left ]] || fail "$what: processes left behind: $(for p in $left; do tr '\0' ' ' <"/proc/$p/cmdline"; echo; done)"
  local written
  written=$(find "$home" "$tmp" -mindepth 1)
  [[ -z $written ]] || fail "$what: files written: $written"
  [[ $(ls -A "$XDG_RUNTIME_DIR") == "$runtime_before" ]] ||
    fail "$what: XDG_RUNTIME_DIR changed: $(ls -A "$XDG_RUNTIME_DIR")"
  ok "$what: ran${address:+ on the bus}, ended with status 0, left no process and no file"
}

row "no session bus" none
row "the bus DBUS_SESSION_BUS_ADDRESS names" env
row "the user's bus in XDG_RUNTIME_DIR" user
