#!/usr/bin/env bash
# The web build: Debian's emscripten, and SDL2, Bullet, Recast/Detour and SQLite built for it from
# Debian's source packages, then the game with the `web` preset into build/web.
# Usage: scripts/web.sh [deps|build|sim-check]
#   deps       install the packages and build the dependencies (cached, see below)
#   build      deps, then the game (the default)
#   sim-check  build, then compare headless runs under node with the native release build
#
# The dependencies go to a cache outside the build folder, one folder per set of versions, so a
# new checkout or a wiped build/ reuses them and a Debian update builds them afresh:
#   ${IDLEPARK_WEB_CACHE:-${XDG_CACHE_HOME:-~/.cache}/idlepark-web}/deps/<key>/prefix
# Source packages come through a private apt state folder in that cache whose deb-src entries
# are made from this machine's own Debian sources (same addresses and suites), so the system's
# apt configuration is left as it is.
set -euo pipefail

command="${1:-build}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cache="${IDLEPARK_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/idlepark-web}"
jobs="${IDLEPARK_JOBS:-8}"
# Raise when a recipe below changes, so caches built the old way are not reused.
recipe=1

# Debian's emcc finds Debian's acorn only here (this machine's node is not Debian's).
export NODE_PATH=/usr/share/nodejs
toolchain=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake

log() { echo "web: $*" >&2; }

# --- packages: only the missing ones ---------------------------------------------------------
packages=(emscripten dpkg-dev tcl cmake ninja-build python3 nlohmann-json3-dev libglm-dev
          libcli11-dev libstb-dev fonts-dejavu-core)
"$root/scripts/install-missing.sh" web "${packages[@]}"

# --- a private apt state with deb-src entries for this machine's Debian sources --------------
apt_dir="$cache/apt"
mkdir -p "$apt_dir/state/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.d"
apt_opts=(-o "Dir::State=$apt_dir/state" -o "Dir::Cache=$apt_dir/cache"
          -o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt_dir/sources.d"
          -o "APT::Sandbox::User=$(id -un)")
python3 "$root/scripts/web_sources.py" > "$apt_dir/sources.d/debian-src.sources.new"
if ! cmp -s "$apt_dir/sources.d/debian-src.sources.new" "$apt_dir/sources.d/debian-src.sources"; then
  mv "$apt_dir/sources.d/debian-src.sources.new" "$apt_dir/sources.d/debian-src.sources"
  rm -f "$apt_dir/state/updated"
else
  rm -f "$apt_dir/sources.d/debian-src.sources.new"
fi
# The source lists are read again once a day, as a machine's own lists would be.
if [ -z "$(find "$apt_dir/state/updated" -mmin -1440 2>/dev/null)" ]; then
  log "reading the source package lists"
  apt-get "${apt_opts[@]}" update -q >&2
  touch "$apt_dir/state/updated"
fi

# The newest version of a source package in the private lists.
source_version() {
  local best="" v
  for v in $(apt-cache "${apt_opts[@]}" showsrc --only-source "$1" | awk '/^Version:/ {print $2}'); do
    if [ -z "$best" ] || dpkg --compare-versions "$v" gt "$best"; then best="$v"; fi
  done
  [ -n "$best" ] || { log "no source package $1 in the Debian sources"; exit 1; }
  echo "$best"
}

# Unpacks a source package (Debian's patches applied) once; prints its folder.
source_tree() {
  local name="$1" version="$2" dir="$cache/src/$1_$2"
  if [ ! -f "$dir/.unpacked" ]; then
    rm -rf "$dir" && mkdir -p "$dir/get"
    (cd "$dir/get" && apt-get "${apt_opts[@]}" source -q --only-source "$name=$version" >&2)
    local tree
    tree="$(find "$dir/get" -mindepth 1 -maxdepth 1 -type d | head -1)"
    mv "$tree" "$dir/tree" && rm -rf "$dir/get"
    touch "$dir/.unpacked"
  fi
  echo "$dir/tree"
}

emcc_version="$(emcc --version | head -1 | grep -oE '[0-9]+\.[0-9]+\.[0-9]+' | head -1)"
declare -A version
for p in libsdl2 bullet recastnavigation sqlite3; do version[$p]="$(source_version "$p")"; done
key_text="recipe $recipe emscripten $emcc_version"
for p in libsdl2 bullet recastnavigation sqlite3; do key_text+=" $p ${version[$p]}"; done
key="$(echo "$key_text" | sha1sum | cut -c1-12)"
deps="$cache/deps/$key"
prefix="$deps/prefix"
mkdir -p "$prefix/include" "$prefix/lib/cmake"
echo "$key_text" > "$deps/versions.txt"

# Release builds of the libraries, static, for the same toolchain the game uses. The game runs
# navigation builds on a thread, so everything is compiled for shared memory (-pthread): one
# object without it and the linker refuses the whole program.
em_flags="-pthread"
em_cmake() {
  local src="$1" build="$2"; shift 2
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DCMAKE_C_FLAGS="$em_flags" \
    -DCMAKE_CXX_FLAGS="$em_flags" "$@" >&2
  cmake --build "$build" -j "$jobs" >&2
  cmake --install "$build" >&2
}

built() { [ -f "$deps/.built-$1" ]; }
mark() { touch "$deps/.built-$1"; }

# --- SDL2: its own emscripten video, touch and audio back end, as it comes ----------------
if ! built libsdl2; then
  log "building SDL2 ${version[libsdl2]}"
  em_cmake "$(source_tree libsdl2 "${version[libsdl2]}")" "$deps/build/sdl2" -DSDL_SHARED=OFF -DSDL_STATIC=ON \
    -DSDL_TEST=OFF
  mark libsdl2
fi

# --- Bullet: the same precision as Debian's native library, so runs match ------------------
if ! built bullet; then
  log "building Bullet ${version[bullet]}"
  double=OFF
  if grep -q "BT_USE_DOUBLE_PRECISION" /usr/lib/*/cmake/bullet/BulletConfig.cmake 2>/dev/null; then double=ON; fi
  em_cmake "$(source_tree bullet "${version[bullet]}")" "$deps/build/bullet" -DUSE_DOUBLE_PRECISION="$double" \
    -DBUILD_BULLET2_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_EXTRAS=OFF \
    -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DINSTALL_LIBS=ON -DINSTALL_CMAKE_FILES=ON
  mark bullet
fi

# --- Recast/Detour ------------------------------------------------------------------------
if ! built recastnavigation; then
  log "building Recast/Detour ${version[recastnavigation]}"
  em_cmake "$(source_tree recastnavigation "${version[recastnavigation]}")" "$deps/build/recast" \
    -DRECASTNAVIGATION_DEMO=OFF -DRECASTNAVIGATION_TESTS=OFF -DRECASTNAVIGATION_EXAMPLES=OFF
  mark recastnavigation
fi

# --- SQLite: its configure builds host tools (lemon) with the target compiler, which cannot
# run here, so the amalgamation is made with the host compiler and only it goes through emcc.
if ! built sqlite3; then
  log "building SQLite ${version[sqlite3]}"
  tree="$(source_tree sqlite3 "${version[sqlite3]}")"
  host="$deps/build/sqlite3-host"
  rm -rf "$host" && mkdir -p "$host"
  (cd "$host" && "$tree/configure" --disable-tcl >&2 && make -j "$jobs" sqlite3.c >&2)
  emcc -O2 $em_flags -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -c "$host/sqlite3.c" -o "$host/sqlite3.o"
  emar rcs "$prefix/lib/libsqlite3.a" "$host/sqlite3.o"
  cp "$host/sqlite3.h" "$host/sqlite3ext.h" "$prefix/include/"
  mark sqlite3
fi

# --- header-only libraries and stb ----------------------------------------------------------
# /usr/include never goes on the web include path (glibc's headers would shadow emscripten's):
# each library's own folder is linked into the prefix with a small package config file.
link_headers() {
  ln -sfn "/usr/include/$1" "$prefix/include/$1"
}
write_config() {  # NAME TARGET
  mkdir -p "$prefix/lib/cmake/$1"
  cat > "$prefix/lib/cmake/$1/$1Config.cmake" <<EOF
if(NOT TARGET $2)
  add_library($2 INTERFACE IMPORTED)
  set_target_properties($2 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "\${CMAKE_CURRENT_LIST_DIR}/../../../include")
endif()
set($1_FOUND TRUE)
EOF
  cat > "$prefix/lib/cmake/$1/$1ConfigVersion.cmake" <<EOF
set(PACKAGE_VERSION "$3")
set(PACKAGE_VERSION_COMPATIBLE TRUE)
EOF
}
link_headers nlohmann && write_config nlohmann_json nlohmann_json::nlohmann_json \
  "$(dpkg-query -W -f='${Version}' nlohmann-json3-dev | cut -d- -f1)"
link_headers glm && write_config glm glm::glm "$(dpkg-query -W -f='${Version}' libglm-dev | cut -d- -f1 | cut -d+ -f1)"
link_headers CLI && write_config CLI11 CLI11::CLI11 "$(dpkg-query -W -f='${Version}' libcli11-dev | cut -d- -f1)"
link_headers stb
if ! built stb; then
  # Debian's libstb is a shared library of the implementations; the web build compiles the
  # three the game uses from the same headers.
  stb_build="$deps/build/stb"
  mkdir -p "$stb_build"
  cat > "$stb_build/stb.c" <<'EOF'
#define STB_TRUETYPE_IMPLEMENTATION
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_truetype.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
EOF
  emcc -O2 $em_flags -isystem "$prefix/include" -c "$stb_build/stb.c" -o "$stb_build/stb.o"
  emar rcs "$prefix/lib/libstb.a" "$stb_build/stb.o"
  mark stb
fi
fonts="$prefix/share/fonts/truetype/dejavu"
mkdir -p "$fonts" && ln -sf /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$fonts/DejaVuSans.ttf"

log "dependencies in $prefix ($key_text)"
[ "$command" = deps ] && exit 0

# --- the game --------------------------------------------------------------------------------
cd "$root"
export IDLEPARK_WEB_PREFIX="$prefix"
if [ ! -f build/web/build.ninja ] || ! grep -q "$prefix" build/web/CMakeCache.txt; then
  cmake --preset web >&2
fi
cmake --build --preset web --target idlepark -j "$jobs" >&2
[ "$command" = build ] && { log "built build/web/app/idlepark.js"; exit 0; }

if [ "$command" = sim-check ]; then
  exec "$root/scripts/web-sim-check.sh"
fi
log "unknown command $command (deps, build or sim-check)"
exit 2
