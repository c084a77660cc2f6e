#!/usr/bin/env bash
# Builds the libFuzzer targets (clang) into build-fuzz/ when needed and runs one.
#
#   scripts/fuzz.sh TARGET SECONDS   replays the target's regression inputs
#                                    (fuzz/regressions/TARGET) and seed corpus,
#                                    then fuzzes for SECONDS
#   scripts/fuzz.sh all SECONDS      the same for every target in turn
#
# Targets: ini sjis xml_save_doc command_line export_options. New inputs
# collect in build-fuzz/corpus/TARGET (the committed seeds stay as they are);
# an input that fails is written to build-fuzz/artifacts/TARGET/ and the script
# fails: keep it under fuzz/regressions/TARGET/ once the fault is fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
targets=(ini sjis xml_save_doc command_line export_options)
[ $# -eq 2 ] || { echo "usage: $0 TARGET|all SECONDS (targets: ${targets[*]})" >&2; exit 2; }
target=$1
seconds=$2

dir=build-fuzz
log=$dir/build.log
command -v clang++ >/dev/null || { echo "clang++ is needed for the fuzz targets" >&2; exit 1; }
mkdir -p "$dir"
if [ ! -f "$dir/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZR_FUZZ=ON >"$log" 2>&1 ||
    { cat "$log"; exit 1; }
fi
if ! cmake --build "$dir" -j"${ZR_JOBS:-2}" --target fuzz >"$log" 2>&1; then
  grep -E -A8 'error:' "$log" | head -n 80 || true
  tail -n 30 "$log"
  exit 1
fi

export ASAN_OPTIONS="detect_leaks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

run() {
  local t=$1 bin=$dir/fuzz/fuzz_$1
  local work=$dir/corpus/$t artifacts=$dir/artifacts/$t/
  mkdir -p "$work" "$artifacts"
  local inputs=()
  for f in fuzz/regressions/"$t"/* fuzz/corpus/"$t"/*; do [ -f "$f" ] && inputs+=("$f"); done
  # Every input once: the regressions must stay fixed.
  if [ ${#inputs[@]} -gt 0 ] && ! "$bin" -artifact_prefix="$artifacts" "${inputs[@]}" >"$dir/$t.log" 2>&1; then
    tail -n 40 "$dir/$t.log"
    echo "fuzz target $t fails on a committed input" >&2
    return 1
  fi
  if ! "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$artifacts" "$work" "fuzz/corpus/$t" >"$dir/$t.log" 2>&1; then
    tail -n 60 "$dir/$t.log"
    echo "fuzz target $t found a failing input: $(ls -t "$artifacts" | head -n 1)" >&2
    return 1
  fi
  echo "fuzz $t: $(grep -E '^stat::number_of_executed_units' "$dir/$t.log" | awk '{print $2}') runs in ${seconds}s, no finding"
}

if [ "$target" = all ]; then
  for t in "${targets[@]}"; do run "$t"; done
else
  [[ " ${targets[*]} " == *" $target "* ]] || { echo "unknown target $target (targets: ${targets[*]})" >&2; exit 2; }
  run "$target"
fi
