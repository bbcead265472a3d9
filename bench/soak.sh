#!/usr/bin/env bash
# A long run as a busy user makes it: under Xvfb at 1920x1080 (openbox and a
# tint2 panel, as in the end-to-end tests) pelto runs 30 ants, and round
# after round the ant count goes through 1, 5, 10, 20 and back to 30 through
# the popup menu and the version dialog is opened and closed with its OK
# button. Prints the program's resident memory (VmRSS, and VmHWM at the end)
# and the X server's resources for the client (xrestop, the X-Resource
# extension) at the start, after the first round (everything loaded once)
# and at the end, as a Markdown table. Exits non-zero if the program ends or
# a step fails.
#
#   bench/soak.sh [SECONDS]              default 600: the ants walk a few
#                                        seconds between the steps; growth is
#                                        reported, not judged
#   bench/soak.sh --dialogs N --counts M the steps back to back until N
#                                        dialogs and M count changes (the
#                                        first round's included) are made;
#                                        judged: at the end within 1 MiB of
#                                        the first round's resident memory,
#                                        and under 40 MiB throughout
#
# Uses the release build of pelto (build/release) and the end-to-end tests'
# probe (build/test).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
usage() { echo "usage: bench/soak.sh [SECONDS] | --dialogs N --counts M" >&2; exit 2; }
seconds=600 dialogs= counts=
while (($#)); do
  case $1 in
    --dialogs | --counts)
      (($# >= 2)) || usage
      if [[ $1 == --dialogs ]]; then dialogs=$2; else counts=$2; fi
      shift 2
      ;;
    *) seconds=$1; shift ;;
  esac
done
[[ $seconds =~ ^[0-9]+$ ]] || usage
if [[ -n $dialogs || -n $counts ]]; then
  [[ $dialogs =~ ^[0-9]+$ && $counts =~ ^[0-9]+$ ]] || usage
  ((dialogs >= 1 && counts >= 5)) || { echo "soak: the first round alone makes 1 dialog and 5 count changes" >&2; exit 2; }
  pause=0  # back to back
else
  pause=2  # seconds of walking between the steps
fi

scripts/setup >/dev/null
cmake --preset release >/dev/null
cmake --build --preset release -j "${JOBS:-$(nproc)}" >/dev/null
cmake --preset test >/dev/null
cmake --build --preset test --target pelto_e2e_probe -j "${JOBS:-$(nproc)}" >/dev/null
source tests/e2e/lib.sh
work=$(mktemp -d /tmp/pelto-soak.XXXXXX)
E2E_OUT=$work
trap 'desktop_stop; rm -rf "$work"' EXIT
# Copies, so that a build during a long run changes nothing under it.
mkdir "$work/bin"
cp build/release/pelto build/test/tests/e2e/pelto_e2e_probe "$work/bin/"
export PELTO=$work/bin/pelto PELTO_PROBE=$work/bin/pelto_e2e_probe

# lib.sh's menu_open fails a test when a right press on an ant opens no
# menu; over a long run the pressed ant sometimes walks off the pixel before
# the press lands, and a user would just press again. So does this, up to
# five times, counting the presses that opened nothing.
MISSES=0
menu_open() {
  local tries at end
  for tries in 1 2 3 4 5; do
    if at=$("$PELTO_PROBE" press "$WIN" 3); then
      end=$((SECONDS + 3))
      while ((SECONDS < end)); do
        POPUP=$("$PELTO_PROBE" popups | head -n 1)
        if [[ -n $POPUP ]]; then
          MENU_AT=$at
          return 0
        fi
        sleep 0.05
      done
      MISSES=$((MISSES + 1))
      say "soak: a right press at $at opened no menu; pressing again"
    fi
    sleep 0.2
  done
  fail "five right presses on ants opened no menu"
}

# The same for choosing a count with the keys: when the submenu does not
# open, the menu is closed with Escape and the choice made again.
choose_count() {
  local n=$1 i downs tries
  case $n in 1) downs=0 ;; 5) downs=1 ;; 10) downs=2 ;; 20) downs=3 ;; 30) downs=4 ;; esac
  for tries in 1 2 3; do
    menu_open
    xdotool key Down Right
    local end=$((SECONDS + 5))
    until popups_at_least 2 || ((SECONDS >= end)); do sleep 0.05; done
    if popups_at_least 2; then
      for ((i = 0; i < downs; i++)); do xdotool key Down; done
      xdotool key Return
      wait_for 5 "the menu to close" menu_closed
      return 0
    fi
    MISSES=$((MISSES + 1))
    say "soak: the submenu did not open; closing the menu and choosing again"
    xdotool key Escape Escape
    wait_for 5 "the menu to close" menu_closed
  done
  fail "three tries at choosing $n ants opened no submenu"
}

# The X server's resources of the client whose _NET_WM_PID is $1, as
# "windows GCs fonts pixmaps pictures cursors pixmap_bytes other_bytes".
x_resources() {
  xrestop -b -m 1 | awk -v pid="$1" '
    /^[0-9]+ - / { mine = ($0 ~ "PID: *" pid " ") }
    mine && /:/ {
      split($0, kv, ":"); key = kv[1]; gsub(/^[ \t]+|[ \t]+$/, "", key)
      value = kv[2]; gsub(/[^0-9]/, "", value); v[key] = value
    }
    END {
      if (!("windows" in v)) exit 1
      print v["windows"], v["GCs"], v["fonts"], v["pixmaps"], v["pictures"], v["cursors"],
            v["pixmap bytes"], v["other bytes"]
    }'
}
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
peak_kb() { awk '/^VmHWM:/ {print $2}' "/proc/$1/status"; }

declare -A S  # S[when,what]
sample() {
  local when=$1 res
  res=$(x_resources "$PELTO_PID") || fail "xrestop lists no client with pid $PELTO_PID"
  read -r S[$when,windows] S[$when,gcs] S[$when,fonts] S[$when,pixmaps] S[$when,pictures] \
    S[$when,cursors] S[$when,pixmap_bytes] S[$when,other_bytes] <<<"$res"
  S[$when,rss]=$(rss_kb "$PELTO_PID")
  say "soak: $when: RSS ${S[$when,rss]} kB; X: $res"
}

DIALOGS_MADE=0 COUNTS_MADE=0 NOW_COUNT=30
# As with the counts: when the dialog does not open, the menu is closed and
# the entry chosen again.
open_dialog() {
  local tries
  for tries in 1 2 3 4; do
    ((tries < 4)) || fail "three tries at opening the dialog opened none"
    menu_open
    xdotool key Up Up Return  # from the bottom: 終了, then バージョン情報
    "$PELTO_PROBE" find --name 'バージョン情報' --timeout 5000 >/dev/null && break
    MISSES=$((MISSES + 1))
    say "soak: the dialog did not open; closing the menu and choosing again"
    xdotool key Escape Escape
    wait_for 5 "the menu to close" menu_closed
  done
  ((pause == 0)) || sleep 1
  xdotool key Return  # OK is the default button
  wait_for 5 "the dialog to close" dialog_gone
  DIALOGS_MADE=$((DIALOGS_MADE + 1))
}
change_count() {
  choose_count "$1"
  NOW_COUNT=$1
  COUNTS_MADE=$((COUNTS_MADE + 1))
}
# The next count of the cycle 1, 5, 10, 20, 30: always a change.
next_count() {
  case $NOW_COUNT in 1) echo 5 ;; 5) echo 10 ;; 10) echo 20 ;; 20) echo 30 ;; *) echo 1 ;; esac
}

# One round: every count through the menu, the dialog open and closed.
round() {
  local n
  for n in 1 5 10 20 30; do
    change_count "$n"
    sleep "$pause"
  done
  open_dialog
  sleep "$pause"
  pelto_running || fail "pelto ended during round $rounds (see $E2E_OUT/pelto.log)"
}

desktop_start 1920x1080 "$work"
pelto_start "$work"
choose_count 30
count_ants 30 40
((ANTS_SEEN == 30)) || fail "asked for 30 ants through the menu, saw at most $ANTS_SEEN"
sleep 2
sample start
rounds=1
round
sample warm
MILESTONES=()  # "dialogs counts rss" along the run
if [[ -n $dialogs ]]; then
  # Dialogs and count changes interleaved in the asked proportion, the
  # resident memory noted every 500 dialogs.
  next_note=500
  while ((DIALOGS_MADE < dialogs || COUNTS_MADE < counts)); do
    if ((COUNTS_MADE >= counts || (DIALOGS_MADE < dialogs &&
        DIALOGS_MADE * counts <= COUNTS_MADE * dialogs))); then
      open_dialog
    else
      change_count "$(next_count)"
    fi
    if ((DIALOGS_MADE >= next_note || (DIALOGS_MADE >= dialogs && COUNTS_MADE >= counts))); then
      MILESTONES+=("$DIALOGS_MADE $COUNTS_MADE $(rss_kb "$PELTO_PID")")
      say "soak: $DIALOGS_MADE dialogs, $COUNTS_MADE count changes: RSS $(rss_kb "$PELTO_PID") kB"
      next_note=$((next_note + 500))
    fi
    pelto_running || fail "pelto ended after $DIALOGS_MADE dialogs (see $E2E_OUT/pelto.log)"
  done
  ((NOW_COUNT == 30)) || change_count 30
else
  end=$((SECONDS + seconds))
  while ((SECONDS < end)); do
    rounds=$((rounds + 1))
    round
    say "soak: round $rounds: RSS $(rss_kb "$PELTO_PID") kB"
  done
fi
count_ants 30 40
((ANTS_SEEN == 30)) || fail "after $rounds rounds saw at most $ANTS_SEEN of 30 ants"
sample end
peak=$(peak_kb "$PELTO_PID")

row() {
  local label=$1 key=$2
  printf '| %s | %s | %s | %s | %+d |\n' "$label" "${S[start,$key]}" "${S[warm,$key]}" \
    "${S[end,$key]}" $((S[end,$key] - S[warm,$key]))
}
if [[ -n $dialogs ]]; then
  heading="$DIALOGS_MADE dialogs and $COUNTS_MADE count changes (1-5-10-20-30), back to back"
else
  heading="$seconds s after the first round, $rounds rounds (count changes 1-5-10-20-30, the dialog)"
fi
cat <<EOF
| $heading | start (30 ants) | after round 1 | end | end - round 1 |
|---|---:|---:|---:|---:|
$(row "resident memory (VmRSS), kB" rss)
$(row "X windows" windows)
$(row "X graphics contexts" gcs)
$(row "X fonts" fonts)
$(row "X pixmaps" pixmaps)
$(row "X pictures" pictures)
$(row "X cursors" cursors)
$(row "X pixmap bytes" pixmap_bytes)
$(row "X other bytes" other_bytes)

Peak resident memory (VmHWM): $peak kB. Menu steps that did nothing and were tried again (a
right press that opened no menu, a submenu or the dialog that did not open): $MISSES.
EOF
((${#MILESTONES[@]})) || exit 0
echo
echo "| dialogs | count changes | VmRSS, kB |"
echo "|---:|---:|---:|"
for m in "${MILESTONES[@]}"; do
  read -r d c r <<<"$m"
  echo "| $d | $c | $r |"
done
growth=$((S[end,rss] - S[warm,rss]))
echo
verdict=0
if ((growth <= 1024)); then
  echo "- at the end within 1 MiB of the first round: ${growth} kB, met"
else
  echo "- at the end within 1 MiB of the first round: ${growth} kB, **missed**"
  verdict=1
fi
if ((peak < 40 * 1024)); then
  echo "- under 40 MiB throughout (VmHWM): $peak kB, met"
else
  echo "- under 40 MiB throughout (VmHWM): $peak kB, **missed**"
  verdict=1
fi
exit "$verdict"
