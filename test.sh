#!/usr/bin/env bash
# Sets everything up, builds and runs every test. A throwaway Firebird server
# on 127.0.0.1 serves the client/server database tests while they run and is
# stopped afterwards, also when a test fails.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
scripts/build.sh
# Every include points to its own layer or a lower one.
python3 scripts/check-layers.py

fbdir=build/firebird-server
ci=false
case "${CI:-}" in ""|false|0) ;; *) ci=true ;; esac
trap 'exit 130' INT TERM
# The embedded engine's lock folder, private to this user as a desktop sets
# it, must not reach the server the script starts.
lockdir=$(mktemp -d)
trap 'scripts/firebird-server.sh stop "$fbdir"; rm -rf "$lockdir"' EXIT
if FIREBIRD_LOCK="$lockdir" scripts/firebird-server.sh start "$fbdir"; then
  # shellcheck source=/dev/null
  . "$fbdir/env"
elif [ "$ci" = true ]; then
  echo "The Firebird test server did not start" >&2
  exit 1
else
  echo "Warning: no Firebird test server; the client/server database tests are skipped" >&2
fi

ctest --test-dir build --output-on-failure -j2 "$@"
