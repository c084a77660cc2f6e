#!/usr/bin/env bash
# Installs the Debian packages the build, the programs and the tests need
# (clang and its runtime libraries, libFuzzer among them, for the fuzz targets;
# g++ brings the sanitizer runtimes of the sanitizer build; an X server and a
# window manager for the keyboard and focus tests on a real display; a PDF text
# extractor for the tests that read the preview's PDF back).
# Quiet and quick when everything is already there; works as root or as a
# user with sudo.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qt6-base-dev libgl-dev qt6-translations-l10n
  libxml2-dev libgtest-dev libbenchmark-dev nlohmann-json3-dev
  firebird-dev libfbclient2 firebird3.0-server firebird3.0-utils
  fonts-ipafont-gothic fonts-ipafont-mincho
  libc-bin python3
  xvfb xauth openbox poppler-utils
  clang libclang-rt-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
