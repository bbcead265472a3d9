#!/usr/bin/env bash
# With one ant, no screenshot in a few hundred ticks shows anything but that
# ant: never a rectangle, never another colour, also not while the ant is off
# screen after it wraps at an edge. A narrow screen (400 pixels) makes the ant
# wrap within the run.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init one_ant
desktop_start 400x300 "$E2E_OUT"
pelto_start "$E2E_OUT"
choose_count 1
count_ants 1
((ANTS_SEEN == 1)) || fail "one ant expected, saw at most $ANTS_SEEN"
ok "one ant after choosing １匹"

# Look as often as we can for at least 20 s (over 300 ticks), and on until the
# ant has wrapped at least once (at most 60 s).
total_samples=0 total_wraps=0 total_empty=0 total_unpainted=0 total_lag=0 elapsed=0
while ((elapsed < 20 || (total_wraps == 0 && elapsed < 60))); do
  summary=$("$PELTO_PROBE" watch "$WIN" --base "$E2E_OUT/base.ppm" --ms 5000 --max-ants 1 --save-dir "$E2E_OUT") ||
    { printf '%s\n' "$summary" | head -n 5; fail "a screenshot showed more than the one ant (pictures kept)"; }
  declare -A S=()
  for kv in $(tail -n 1 <<<"$summary"); do S[${kv%%=*}]=${kv#*=}; done
  total_samples=$((total_samples + S[samples])) total_wraps=$((total_wraps + S[wraps]))
  total_empty=$((total_empty + S[empty])) total_unpainted=$((total_unpainted + S[unpainted]))
  total_lag=$((total_lag + S[frame_lag]))
  elapsed=$((elapsed + 5))
  pelto_running || fail "pelto ended"
done
((total_wraps > 0)) || fail "the ant did not wrap at an edge in ${elapsed} s"
ok "$total_samples screenshots over ${elapsed} s: each shows only the one black ant inside the window's shape"
ok "the ant wrapped $total_wraps times; $total_empty screenshots showed nothing at all (ant off screen), none a rectangle"
say "note: $total_unpainted screenshots caught the new shape before the new picture, $total_lag the window manager's frame not yet following the shape (black only, where the ant just stood)"
