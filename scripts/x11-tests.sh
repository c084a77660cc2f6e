#!/usr/bin/env bash
# Runs window tests on a real X server: a private Xvfb on a free display,
# bare (no window manager: nothing hands a window back its activation) or
# with openbox managing the windows, the tests drawing through Qt's xcb
# platform. Both are stopped afterwards, also when a test fails.
#
#   scripts/x11-tests.sh bare|wm TEST-PROGRAM [ARGUMENTS...]
#   scripts/x11-tests.sh wm build/bin/test_app --gtest_filter='KeyboardComesBack.*'
#
# Without Xvfb (or, for "wm", openbox) the run is skipped with exit 77, as
# CTest is told; in CI (CI=true) it fails instead.
set -euo pipefail

usage() { echo "usage: $0 bare|wm TEST-PROGRAM [ARGUMENTS...]" >&2; exit 2; }
[ $# -ge 2 ] || usage
mode=$1
shift
case "$mode" in bare|wm) ;; *) usage ;; esac

ci=false
case "${CI:-}" in ""|false|0) ;; *) ci=true ;; esac
missing() {
  if [ "$ci" = true ]; then
    echo "$1 is not installed (scripts/setup.sh installs it)" >&2
    exit 1
  fi
  echo "Skipped: $1 is not installed (scripts/setup.sh installs it)" >&2
  exit 77
}
command -v Xvfb >/dev/null || missing Xvfb
[ "$mode" = bare ] || command -v openbox >/dev/null || missing openbox

work=$(mktemp -d)
xvfb_pid=
wm_pid=
stop() {
  [ -z "$wm_pid" ] || kill "$wm_pid" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  [ -z "$wm_pid" ] || wait "$wm_pid" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap stop EXIT
trap 'exit 130' INT TERM

# The server picks a free display itself and writes its number down once it
# accepts connections, so two runs side by side never collide.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  cat "$work/xvfb.log" >&2
  echo "Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"

if [ "$mode" = wm ]; then
  # openbox runs the start-up command once it manages the screen.
  HOME="$work" openbox --sm-disable --startup "touch $work/wm-ready" >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 100); do
    [ -e "$work/wm-ready" ] && break
    kill -0 "$wm_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -e "$work/wm-ready" ]; then
    cat "$work/openbox.log" >&2
    echo "openbox did not start" >&2
    exit 1
  fi
fi

echo "X server $DISPLAY ($mode)"
status=0
QT_QPA_PLATFORM=xcb "$@" || status=$?
exit "$status"
