#!/usr/bin/env bash
# Sets everything up and starts the wizard on the demo environment in demo/
# (stand-alone, embedded database engine). The demo data root is built on
# first use and again when a demo description has changed since; remove
# demo/ to build it afresh.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
scripts/build.sh
demo="$PWD/demo"
if [ ! -f "$demo/registry.ini" ] || [ ! -f "$demo/appdata/TaveloZaimu/data/ACCDEF.FDB" ] ||
   [ -n "$(find refdb/demo -newer "$demo/registry.ini" -print -quit)" ]; then
  build/bin/zeltor-rendo-refdb demo "$demo"
fi
export ZR_COMMON_APPDATA="$demo/appdata" ZR_REGISTRY="$demo/registry.ini"
exec build/bin/zeltor-rendo "$@"
