#!/usr/bin/env bash
# The command line: --help and --version answer and exit 0; any other
# argument, the window toolkit's own options too, is refused with one line
# and status 2 before a window system is asked; the session manager's
# "-session ID" is taken, and the program goes on to start. No display is
# there, so a program that started says "cannot open display" and ends
# with status 1 instead of walking off with the test.
set -euo pipefail
: "${PELTO:?PELTO must name the pelto binary}"
: "${PELTO_VERSION:?PELTO_VERSION must give the project version}"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0

run() {
  rc=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 10 "$PELTO" "$@" \
    >"$dir/out" 2>"$dir/err" || rc=$?
  out=$(cat "$dir/out")
  err=$(cat "$dir/err")
}

shown() { (($# == 0)) || printf ' %q' "$@"; }

bad() {
  printf 'FAIL: pelto%s: %s\n  status %s\n  stdout: %s\n  stderr: %s\n' \
    "$(shown "${args[@]}")" "$1" "$rc" "${out:0:300}" "${err:0:300}"
  failed=1
}

# row EXPECTED ARGUMENTS...: EXPECTED is help, version, start (on to the
# display, past the arguments) or refused:ARG (the argument the line names).
row() {
  local expected=$1
  shift
  args=("$@")
  run "$@"
  case $expected in
    help)
      [[ $rc == 0 && -z $err && $out == "Usage: pelto "* ]] || { bad "not the usage, status 0"; return; }
      [[ $out == *"-h, --help"* && $out == *"-V, --version"* ]] || { bad "the usage lists not both options"; return; }
      ;;
    version)
      [[ $rc == 0 && -z $err && $out == "pelto $PELTO_VERSION" ]] || { bad "not 'pelto $PELTO_VERSION', status 0"; return; }
      ;;
    start)
      [[ $rc == 1 && -z $out && $err == "pelto: cannot open display "* && $err != *$'\n'* ]] ||
        { bad "did not go on to the display"; return; }
      ;;
    refused:*)
      local arg=${expected#refused:}
      [[ $rc == 2 && -z $out && $err != *$'\n'* ]] || { bad "not refused with one line and status 2"; return; }
      [[ $err == "pelto: unknown argument '$arg'"* ]] || { bad "the line does not name '$arg'"; return; }
      ;;
  esac
  printf 'ok:   pelto%s: %s\n' "$(shown "$@")" "${err:-$(head -n 1 <<<"$out")}"
}

row help --help
row help -h
row version --version
row version -V
row start
row start -session 10d2f3c4e5a6b7c8d9e0f1a2b3c4d5e6f7_1766150000_123456
row refused:--foo --foo
row refused:foo foo
row refused: ""
row refused:--help=yes --help=yes
row refused:--versio --versio
row refused:-hV -hV
row refused:-help -help
# Qt's own options never reach Qt.
row refused:-display -display :999
row refused:-platform -platform offscreen
row refused:-style -style Fusion
# Only the session manager's form: an id must follow.
row refused:-session -session
row refused:-session -session ""
row refused:-session -session --help
# One unknown argument is refused whatever stands beside it.
row refused:--foo --help --foo
row refused:-display --version -display :0
row refused:extra -session 1_2 extra

# An answer that cannot be written is no success.
args=(--version)
rc=0
"$PELTO" --version >/dev/full 2>"$dir/err" || rc=$?
out=
err=$(cat "$dir/err")
if [[ $rc == 1 && $err == "pelto: "* && $err != *$'\n'* ]]; then
  printf 'ok:   pelto --version >/dev/full: status 1, %s\n' "$err"
else
  bad "a full standard output is not status 1 with one line"
fi

((failed == 0)) && echo "cli arguments: passed"
exit "$failed"
