#!/usr/bin/env bash
# Configures (once) and builds everything into build/. Quiet on success; on a
# failure the build's output is shown.
set -euo pipefail
cd "$(dirname "$0")/.."
log=build/build.log
mkdir -p build
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$log" 2>&1 || { cat "$log"; exit 1; }
fi
if ! cmake --build build -j"$(nproc)" >"$log" 2>&1; then
  # The compiler's errors, else the end of the log (a link or test-discovery failure).
  grep -E -A8 'error:|Error running' "$log" | head -n 80 || true
  tail -n 30 "$log"
  exit 1
fi
grep -E 'warning:' "$log" | head -n 20 || true
