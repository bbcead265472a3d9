#!/usr/bin/env bash
# On an X server without shared memory (as a remote display is) the ants'
# pixels go to the server in plain puts: ten walking ants, and every
# screenshot over a few seconds shows only black ants inside the window's
# shape.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init plain_puts
E2E_NO_SHM=1 desktop_start 1280x720 "$E2E_OUT"
xdpyinfo | grep -q MIT-SHM && fail "the server still offers MIT-SHM"
pelto_start "$E2E_OUT"
choose_count 10
count_ants 10
((ANTS_SEEN == 10)) || fail "ten ants expected, saw at most $ANTS_SEEN"
summary=$("$PELTO_PROBE" watch "$WIN" --base "$E2E_OUT/base.ppm" --ms 3000 --max-ants 10 --save-dir "$E2E_OUT") ||
  { printf '%s\n' "$summary" | head -n 5; fail "a screenshot showed more than ten black ants (pictures kept)"; }
declare -A S=()
for kv in $(tail -n 1 <<<"$summary"); do S[${kv%%=*}]=${kv#*=}; done
((S[samples] > 0)) || fail "no screenshot taken ($summary)"
ok "without shared memory: ${S[samples]} screenshots over 3 s, each only black ants inside the window's shape"
