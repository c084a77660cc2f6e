#!/usr/bin/env bash
# A throwaway Firebird 3 server on 127.0.0.1 for the client/server tests.
#
#   firebird-server.sh start DIR   starts the server (or takes the one already
#                                  listening on port 3050), makes sure the test
#                                  user exists and writes DIR/env for the tests
#   firebird-server.sh stop DIR    stops the server started into DIR (never one
#                                  it did not start) and removes the test folder
#
# DIR/env exports ZR_TEST_FB_HOST, ZR_TEST_FB_DIR (a folder the server owns,
# for the test databases), ZR_TEST_FB_USER and ZR_TEST_FB_PASSWORD (the
# program's default database user and password). Quiet unless something fails.
#
# start also installs the server's file-operations module (the UDR module
# libzr_fileop.so, built as build/udr/libzr_fileop.so or the file named by
# ZR_FILEOP_LIBRARY, built first when missing) into the server's plugins/udr
# folder, and lists the test folder, the tests' temporary folders and the
# demo data root as its data roots in zr_fileop.conf beside it; stop takes
# those lines out again.
set -euo pipefail

usage() { echo "usage: $0 start|stop DIR" >&2; exit 2; }
[ $# -eq 2 ] || usage
action=$1
mkdir -p "$2"
dir=$(cd "$2" && pwd)

server=/usr/sbin/firebird
sysdba_file=/etc/firebird/3.0/SYSDBA.password
port=3050
user=TAVELO
root_dir=$(cd "$(dirname "$0")/.." && pwd)

# The lock folder of the embedded engine is the caller's own; the server and
# isql run as other users over TCP and keep their locks where the server
# package puts them, so it is not passed on.
unset FIREBIRD_LOCK

root=()
[ "$(id -u)" -eq 0 ] || root=(sudo)
as_root() { "${root[@]}" "$@"; }

# The server owns its database folders; the tests reach them only through it.
db_dir_pattern='/tmp/zr-fbtest.*'

# Where the server loads UDR modules from: plugins.conf has the UDR engine
# look in $(dir_plugins)/udr.
plugins_dir() {
  local d
  for d in /usr/lib/*/firebird/3.0/plugins /usr/lib/firebird/3.0/plugins /opt/firebird/plugins; do
    [ -f "$d/libudr_engine.so" ] && { echo "$d/udr"; return 0; }
  done
  return 1
}

# Installs the module, replacing the file by a rename so that a server that
# has it loaded goes on with its copy. A server loads a module once: one
# already running that loaded an older copy keeps that until it restarts.
install_fileop() {
  local lib=${ZR_FILEOP_LIBRARY:-$root_dir/build/udr/libzr_fileop.so} udr
  if [ ! -f "$lib" ] && [ -z "${ZR_FILEOP_LIBRARY:-}" ] && [ -f "$root_dir/build/CMakeCache.txt" ]; then
    cmake --build "$root_dir/build" --target zr_fileop -j2 >/dev/null || return 1
  fi
  [ -f "$lib" ] || { echo "No file-operations module $lib: build first (cmake --build build --target zr_fileop)" >&2; return 1; }
  udr=$(plugins_dir) || { echo "No Firebird plugins folder with the UDR engine" >&2; return 1; }
  as_root mkdir -p "$udr"
  if ! cmp -s "$lib" "$udr/libzr_fileop.so"; then
    as_root install -m 0644 "$lib" "$udr/.libzr_fileop.so.new"
    as_root mv -f "$udr/.libzr_fileop.so.new" "$udr/libzr_fileop.so"
    if grep -qs libzr_fileop.so /proc/"$(pgrep -x -o firebird || echo 0)"/maps; then
      echo "Note: the running Firebird server keeps the file-operations module it loaded before; restart it to use the new one" >&2
    fi
  fi
}

# The data roots of the module: a block of lines per test server directory,
# between markers naming it, so that stop removes only its own. Changed under
# a lock and replaced by a rename: the module reads the file on every call.
roots_file() {
  local d
  d=$(plugins_dir) || return 1
  echo "$d/zr_fileop.conf"
}
set_roots() {
  local conf block
  conf=$(roots_file) || return 1
  block=$1
  # shellcheck disable=SC2016  # expanded by the root shell
  as_root bash -c '
    set -e
    conf=$1 mark=$2 block=$3
    exec 9>>"$conf.lock"
    flock 9
    tmp=$(mktemp "$conf.XXXXXX")
    if [ -f "$conf" ]; then
      awk -v b="# test server $mark" -v e="# end of test server $mark" \
        '"'"'$0 == b { skip = 1; next } $0 == e { skip = 0; next } !skip'"'"' "$conf" >"$tmp"
    fi
    [ -z "$block" ] || printf "# test server %s\n%s\n# end of test server %s\n" "$mark" "$block" "$mark" >>"$tmp"
    chmod 0644 "$tmp"
    mv -f "$tmp" "$conf"
  ' _ "$conf" "$dir" "$block"
}

# Whether anything listens on the port, from the kernel's socket tables
# (state 0A is LISTEN); prints the local addresses, hex as the kernel has them.
listeners() {
  local hexport
  hexport=$(printf '%04X' "$port")
  awk -v p=":$hexport" '$4 == "0A" && substr($2, length($2) - 4) == p { print $2 }' \
    /proc/net/tcp /proc/net/tcp6 2>/dev/null || true
}

# Loopback only: 127.0.0.1 (0100007F) or ::1.
only_loopback() {
  local a
  for a in $(listeners); do
    case "$a" in
      0100007F:*|00000000000000000000000001000000:*) ;;
      *) return 1 ;;
    esac
  done
}

accepts() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }

# A process that ended but was not yet reaped counts as gone.
alive() { [ -d "/proc/$1" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null; }

# The process is still the server we started (a process id can be reused).
ours() {
  alive "$1" && tr '\0' ' ' <"/proc/$1/cmdline" | grep -q -e "$server" -e sudo
}

default_password() {
  sed -n 's/^DefaultPassword=//p' "$root_dir/dist/AppInfo.ini.in" | tr -d '\r' | head -n 1
}

# CREATE OR ALTER USER needs an attachment: a scratch database in the test
# folder serves and is dropped again. Firebird 3 lets only SYSDBA and those
# granted the right create databases; the tests create theirs as the user.
# SYSDBA's password comes from the package's file and reaches isql only
# through its environment.
ensure_user() {
  local db_dir=$1 password=$2 out
  # shellcheck disable=SC2016  # $1 expands in the root shell
  out=$(printf "CREATE DATABASE '127.0.0.1:%s/setup.fdb';\nCREATE OR ALTER USER %s PASSWORD '%s' USING PLUGIN Srp;\nGRANT CREATE DATABASE TO USER %s;\nCOMMIT;\nDROP DATABASE;\n" \
          "$db_dir" "$user" "$password" "$user" |
        as_root bash -c 'set -a; . "$1"; set +a; cd /; exec isql-fb -q -b' _ "$sysdba_file" 2>&1) || {
    printf '%s\n' "${out//$password/***}" >&2
    return 1
  }
}

start() {
  [ -x "$server" ] || { echo "Firebird server not installed ($server)" >&2; exit 1; }
  if [ -f "$dir/server.pid" ] && ours "$(cat "$dir/server.pid")"; then
    echo "A test server of $dir is already running" >&2
    exit 1
  fi
  rm -f "$dir/server.pid" "$dir/env"

  local pid=""
  if [ -n "$(listeners)" ]; then
    # A server of the system (its own init script, or one started by hand)
    # already has the port: the tests use that one, and stop leaves it alone.
    accepts || { echo "Port $port is taken but does not accept connections" >&2; exit 1; }
  else
    # Started directly (no function or subshell in between), so that the
    # process id kept is the server's own (or that of sudo, which passes
    # signals on).
    (cd / && exec "${root[@]}" setpriv --reuid=firebird --regid=firebird --init-groups "$server" \
        </dev/null >>"$dir/server.log" 2>&1) &
    echo $! >"$dir/server.pid"
    pid=$(cat "$dir/server.pid")

    for _ in $(seq 1 100); do
      accepts && break
      alive "$pid" || { echo "Firebird server exited; see $dir/server.log" >&2; cat "$dir/server.log" >&2; rm -f "$dir/server.pid"; exit 1; }
      sleep 0.1
    done
    accepts || { echo "Firebird server does not accept connections" >&2; stop; exit 1; }
  fi
  if ! only_loopback; then
    echo "Firebird listens on more than the loopback address: $(listeners | tr '\n' ' ')" >&2
    [ -n "$pid" ] && stop
    exit 1
  fi

  local db_dir
  db_dir=$(mktemp -d /tmp/zr-fbtest.XXXXXX)
  echo "$db_dir" >"$dir/db_dir"
  as_root chown firebird:firebird "$db_dir"
  as_root chmod 0770 "$db_dir"

  local password
  password=$(default_password)
  [ -n "$password" ] || { echo "No DefaultPassword in dist/AppInfo.ini.in" >&2; stop; exit 1; }
  ensure_user "$db_dir" "$password" || { stop; exit 1; }

  install_fileop || { stop; exit 1; }
  # The test folder, the temporary folders the tests build data roots in
  # (zr-test-* in the system's temporary folder) and run.sh's demo data root.
  set_roots "$db_dir"$'\n'"${TMPDIR:-/tmp}/zr-test-*"$'\n'"$root_dir/demo/appdata/TaveloZaimu" || { stop; exit 1; }

  (umask 077
   {
     echo "export ZR_TEST_FB_HOST=127.0.0.1"
     echo "export ZR_TEST_FB_DIR=$db_dir"
     echo "export ZR_TEST_FB_USER=$user"
     echo "export ZR_TEST_FB_PASSWORD=$password"
   } >"$dir/env")
}

stop() {
  if [ -f "$dir/server.pid" ]; then
    local pid
    pid=$(cat "$dir/server.pid")
    if ours "$pid"; then
      as_root kill -TERM "$pid" 2>/dev/null || true
      for _ in $(seq 1 100); do
        alive "$pid" || break
        sleep 0.1
      done
      if alive "$pid"; then as_root kill -KILL "$pid" 2>/dev/null || true; fi
    fi
    rm -f "$dir/server.pid"
  fi
  if [ -f "$dir/db_dir" ]; then
    local db_dir
    db_dir=$(cat "$dir/db_dir")
    # shellcheck disable=SC2053
    if [[ "$db_dir" == $db_dir_pattern ]] && [ -d "$db_dir" ]; then as_root rm -rf "$db_dir"; fi
    rm -f "$dir/db_dir"
    set_roots "" || true
  fi
  rm -f "$dir/env"
}

case "$action" in
  start) start ;;
  stop) stop ;;
  *) usage ;;
esac
