#!/usr/bin/env bash
# Sets everything up, builds and runs every test. A throwaway Firebird server
# on 127.0.0.1 serves the client/server database tests while they run and is
# stopped afterwards, also when a test fails. In CI the sanitizer and fuzz
# passes follow (see below).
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
# The embedded engine's lock folder, private to this run as a desktop keeps
# one private to its user: the tests' embedded attachments share it, and
# lock files that a killed process left in the machine's common folder
# cannot hold them up. It must not reach the server the script starts.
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

FIREBIRD_LOCK="$lockdir" ctest --test-dir build --output-on-failure -j2 "$@"

# In CI (or with ZR_HARDEN=1): the unit and database tests once more under
# AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/, the same
# throwaway server), then every fuzz target for a short while on its corpus and
# regression inputs (build-fuzz/). From scratch on two cores: some 15 to 25
# minutes for the sanitizer build, 5 to 10 for its tests, 3 for the fuzz pass.
harden=$ci
case "${ZR_HARDEN:-}" in ""|false|0) ;; *) harden=true ;; esac
if [ "$harden" = true ]; then
  start=$SECONDS
  FIREBIRD_LOCK="$lockdir" scripts/sanitize.sh
  echo "Sanitizer pass: $((SECONDS - start)) s"
  start=$SECONDS
  scripts/fuzz.sh all "${ZR_FUZZ_SECONDS:-20}"
  echo "Fuzz pass: $((SECONDS - start)) s"
fi
