#!/usr/bin/env bash
# Under an X session manager: the program registers, asks never to be
# restarted (an autostart entry would start a second colony beside the
# restored one), a checkpoint ("Save session") leaves the ants walking,
# logout ends the program with status 0, and the restart command it leaves
# with the manager ("pelto -session ID"), which a manager that ignores the
# hint runs anyway, starts the ants again.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"
: "${PELTO_TEST_SM:?PELTO_TEST_SM must name the pelto_test_sm binary}"
e2e_init session_manager
desktop_start 800x600 "$E2E_OUT"

ants_shown() { [[ -n $("$PELTO_PROBE" find --class pelto --name Form1 2>/dev/null) ]]; }

timeout 90 "$PELTO_TEST_SM" "$PELTO" >"$E2E_OUT/sm.out" 2>"$E2E_OUT/sm.err" ||
  fail "the session manager: $(cat "$E2E_OUT/sm.out") $(head -c 300 "$E2E_OUT/sm.err")"
restart=$(sed -n 's/^restart: //p' "$E2E_OUT/sm.out")
[[ $restart =~ ^"$PELTO -session "[^\ ]+$ ]] || fail "restart command: '$restart', not '$PELTO -session ID'"
ok "the program tells the session manager to restart it as: $restart"
style=$(sed -n 's/^restart style: //p' "$E2E_OUT/sm.out")
[[ $style == never ]] || fail "restart hint: '$style', not 'never'"
ok "and never to restart it"
grep -qx 'checkpoint: running' "$E2E_OUT/sm.out" || fail "a checkpoint: $(grep checkpoint "$E2E_OUT/sm.out")"
ok "a checkpoint leaves it running"
grep -qx 'logout: ended 0' "$E2E_OUT/sm.out" || fail "logout: $(grep logout "$E2E_OUT/sm.out")"
ok "logout ends it with status 0"

# The session restored: the manager runs the command as given.
read -r -a command <<<"$restart"
"${command[@]}" >"$E2E_OUT/restored.log" 2>&1 &
pid=$!
E2E_PIDS+=("$pid")
wait_for 20 "the restored program's ants" ants_shown
kill -TERM "$pid"
rc=0
wait "$pid" || rc=$?
forget_pid "$pid"
((rc == 0)) || fail "the restored program ended with status $rc ($(head -c 300 "$E2E_OUT/restored.log"))"
ok "the restart command starts the ants; SIGTERM ends them with status 0"
