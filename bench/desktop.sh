# Shared by bench/whole_process.sh and bench/syscalls.sh: the release program,
# the end-to-end probe and the raw-X11 reference built, the virtual desktop's
# steps (tests/e2e/lib.sh) sourced, and a work folder removed on exit.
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
