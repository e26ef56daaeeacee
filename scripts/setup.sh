#!/usr/bin/env bash
# Installs the Debian 12 packages the build, tests, benchmarks and window need (only the
# missing ones), then configures and builds one preset. Usage: scripts/setup.sh [PRESET]
set -euo pipefail

preset="${1:-release}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
  cmake ninja-build g++ pkg-config git ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libbullet-dev librecast-dev
  libsqlite3-dev sqlite3
  nlohmann-json3-dev libglm-dev libcli11-dev
  libsdl2-dev libimgui-dev libstb-dev fonts-dejavu-core
  libgl-dev libgl1-mesa-dri xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

cd "$root"
cmake --preset "$preset"
cmake --build --preset "$preset"
