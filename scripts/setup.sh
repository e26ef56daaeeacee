#!/usr/bin/env bash
# Installs the Debian 12 packages the build, tests, benchmarks and window need (only the
# missing ones), then configures and builds one preset: everything, or only the targets named.
# Usage: scripts/setup.sh [PRESET [TARGET...]]
# With targets, a build folder that is already configured is only brought up to date, and
# nothing is printed unless something had to be compiled (the game's launcher uses this).
set -euo pipefail

preset="${1:-release}"
targets=("${@:2}")
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
  # libclang-rt-14-dev: libFuzzer and Clang's sanitizer runtimes, for scripts/fuzz.sh;
  # libc++-14-dev, libc++abi-14-dev: the clang preset, the web build's library natively;
  # python3: the level and docs-figure scripts and their tests.
  cmake ninja-build g++ clang libclang-rt-14-dev libc++-14-dev libc++abi-14-dev pkg-config git ccache python3
  libgtest-dev libgmock-dev libbenchmark-dev
  libbullet-dev librecast-dev
  libsqlite3-dev sqlite3
  nlohmann-json3-dev libglm-dev libcli11-dev
  libsdl2-dev libimgui-dev libstb-dev fonts-dejavu-core
  libgl-dev libgl1-mesa-dri xvfb xauth
)

"$root/scripts/install-missing.sh" setup "${packages[@]}"

cd "$root"
if [ "${#targets[@]}" -eq 0 ]; then
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  exit 0
fi

# Ninja runs CMake again by itself when a CMakeLists changed, so a configured folder needs no
# configure step of its own.
if [ ! -f "build/$preset/build.ninja" ]; then
  cmake --preset "$preset"
fi
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
# Only compile and link steps reach the terminal: an up-to-date build prints nothing.
if ! cmake --build --preset "$preset" --target "${targets[@]}" 2>&1 | tee "$log" |
    { grep --line-buffered -E '^\[[0-9]+/[0-9]+\] (Building|Linking)' || true; }; then
  cat "$log" >&2
  exit 1
fi
