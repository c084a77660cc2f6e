#!/usr/bin/env bash
# Builds the unit and database tests with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ and runs them. Any finding ends
# the test that met it with a failure. The GUI tests (label gui) are left out:
# they run clean under the sanitizers, but several times slower, and tests that
# wait for the window system (focus after showing a window) then miss their
# moment now and again. Run them by hand with
#   cmake --build build-asan --target test_app test_controls test_dialogs test_dataselect
#   ctest --test-dir build-asan -L gui   (with the environment set below)
#
#   scripts/sanitize.sh [ctest arguments]
#
# The client/server database tests run when ZR_TEST_FB_HOST is set (source the
# env file of the throwaway server first, as test.sh does).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build-asan
log=$dir/build.log
mkdir -p "$dir"
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZR_SANITIZE=ON >"$log" 2>&1 || { cat "$log"; exit 1; }
fi
targets=(test_platform test_core test_startup test_depreciation test_db test_refdb test_dataset test_udr
         test_ledger test_statements test_builder test_export test_golden test_tools)
if ! cmake --build "$dir" -j"${ZR_JOBS:-2}" --target "${targets[@]}" >"$log" 2>&1; then
  grep -E -A8 'error:|Error running' "$log" | head -n 80 || true
  tail -n 30 "$log"
  exit 1
fi

# Leaks inside the Firebird client and the engine it loads are theirs, not
# ours: the suppressions name only those libraries.
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# Leak checking stays off: at the exit of a database test the embedded
# engine's threads are still winding down, and the leak checker's tracer then
# crashes ("Tracer caught signal 11") after a passing test, which would fail
# the pass for nothing. Memory errors and undefined behaviour still fail it.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
# install_layout installs the whole build, GUI included, which this build leaves out.
ctest --test-dir "$dir" --output-on-failure -j2 -L 'unit|db' -E '^install_layout$' "$@"
