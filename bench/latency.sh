#!/usr/bin/env bash
# Client/server latency of the export program on the benchmark data set.
#
#   bench/latency.sh [BUILD_DIR]
#
# Runs zeltor-rendo-export as a whole process (the export of record 1, and
# --list) and bench_latency (the same steps in one process, timed one by one)
# stand-alone and through bench/turnrelay.py at each round trip of RTTS, and
# prints Markdown tables of wall-clock times and request/response turns.
#
# Environment:
#   FB_PORT     port of the Firebird server the relay forwards to (default 3050;
#               the server runs on this computer and can open files in DATA)
#   DATA        data root of the benchmark (default /tmp/zr-bench-latency);
#               built by bench_export when missing, opened to the server's user
#   RTTS        round trips in ms (default "10 20"; 0 = the relay without delay)
#   REPS        runs per case, the median is printed (default 3)
#   RELAY_PORT  port the relay listens on (default 3071)
#   OPERATOR, PASSWORD  the log-on (default 10 / demo)
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$src/build}" && pwd)
fb_port=${FB_PORT:-3050}
data=${DATA:-/tmp/zr-bench-latency}
rtts=${RTTS:-10 20}
reps=${REPS:-3}
relay_port=${RELAY_PORT:-3071}
operator=${OPERATOR:-10}
password=${PASSWORD:-demo}

export_bin=$build/bin/zeltor-rendo-export
steps_bin=$build/bin/bench_latency
[ -x "$export_bin" ] && [ -x "$steps_bin" ] && [ -x "$build/bench/bench_export" ] || {
  echo "build zeltor-rendo-export bench_latency bench_export first" >&2
  exit 2
}

# The data set (built once by bench_export, which also runs it once).
if [ ! -f "$data/manifest.txt" ]; then
  mkdir -p "$data"
  "$build/bench/bench_export" --data "$data" --reps 1 >/dev/null
fi
sysdir=$(sed -n 's/^sysdir=//p' "$data/manifest.txt")
# The server runs as its own user: every file readable and writable by it.
chmod -R a+rwX "$data"
# The settings file's [SERVER] section names the data folder on the server
# (this computer, so the same path); the host comes from --server.
settings=$data/appdata/TaveloZaimu/TaveloZaimu.ini
python3 - "$settings" "$sysdir" <<'EOF'
import sys
path, sysdir = sys.argv[1], sys.argv[2]
lines = open(path, 'rb').read().split(b'\r\n')
section = None
for i, line in enumerate(lines):
    if line.startswith(b'['):
        section = line
    elif section == b'[SERVER]' and line.startswith(b'SYSDIR='):
        lines[i] = b'SYSDIR=' + sysdir.encode()
open(path, 'wb').write(b'\r\n'.join(lines))
EOF

work=$(mktemp -d /tmp/zr-latency-run.XXXXXX)
relay_pid=
cleanup() {
  [ -n "$relay_pid" ] && kill "$relay_pid" 2>/dev/null && wait "$relay_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
printf '%s\n' "$password" >"$work/password"
mkdir -p "$work/home"
run_env=(env ZR_COMMON_APPDATA="$data/appdata" ZR_REGISTRY="$data/registry.ini" HOME="$work/home"
         XDG_DATA_HOME="$work/home")

start_relay() {  # RTT_MS
  "$src/bench/turnrelay.py" "$relay_port" "$fb_port" "$1" "$work/stats" &
  relay_pid=$!
  for _ in $(seq 1 50); do [ -f "$work/stats" ] && break; sleep 0.1; done
}
stop_relay() {
  kill "$relay_pid" && wait "$relay_pid" 2>/dev/null || true
  relay_pid=
  rm -f "$work/stats"
}
turns() { sed -n '1s/^turns=\([0-9]*\).*/\1/p' "$work/stats"; }

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# One whole-process run: prints "ms turns"; server empty = stand-alone.
whole() {  # MODE(export|list) SERVER
  local args=(--operator "$operator" --password-file "$work/password")
  [ -n "$2" ] && args+=(--server "$2")
  if [ "$1" = list ]; then args+=(--list); else args+=(--record 1 --output "$work/export.xml"); fi
  local before=0 t0 t1
  [ -n "$2" ] && before=$(turns)
  t0=$(date +%s%N)
  "${run_env[@]}" "$export_bin" "${args[@]}" >"$work/out" 2>"$work/err" || {
    echo "zeltor-rendo-export failed:" >&2
    cat "$work/err" >&2
    exit 1
  }
  t1=$(date +%s%N)
  local n=0
  [ -n "$2" ] && n=$(($(turns) - before))
  echo "$(((t1 - t0) / 1000000)) $n"
}

case_row() {  # LABEL SERVER
  local mode ms turns line
  for mode in export list; do
    : >"$work/times"
    for _ in $(seq 1 "$reps"); do
      line=$(whole "$mode" "$2")
      echo "${line% *}" >>"$work/times"
      turns=${line#* }
    done
    ms=$(median <"$work/times")
    printf '| %s | %s | %s | %s |\n' "$1" "$mode" "$ms" "$turns"
  done
}

echo "Whole process (zeltor-rendo-export), median of $reps runs:"
echo
echo "| link | run | ms | turns |"
echo "|---|---|---:|---:|"
case_row "embedded" ""
for rtt in $rtts; do
  start_relay "$rtt"
  case_row "server, ${rtt} ms RTT" "127.0.0.1/$relay_port"
  stop_relay
done
cp "$work/export.xml" "$data/export-latency.xml"

for rtt in $rtts; do
  echo
  echo "Steps in one process (bench_latency), server, ${rtt} ms RTT:"
  echo
  start_relay "$rtt"
  "${run_env[@]}" "$steps_bin" --server "127.0.0.1/$relay_port" --operator "$operator" \
    --password-file "$work/password" --record 1 --output "$work/steps.xml" --stats "$work/stats" 2>"$work/err" || {
    cat "$work/err" >&2
    exit 1
  }
  stop_relay
done
