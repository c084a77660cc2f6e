#!/usr/bin/env bash
# Sets everything up and starts the wizard on the demo environment in demo/
# (stand-alone, embedded database engine).
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
scripts/build.sh
demo="$PWD/demo"
mkdir -p "$demo/appdata"
[ -f "$demo/registry.ini" ] || cp build/demo-registry.ini "$demo/registry.ini"
export ZR_COMMON_APPDATA="$demo/appdata" ZR_REGISTRY="$demo/registry.ini"
exec build/bin/zeltor-rendo "$@"
