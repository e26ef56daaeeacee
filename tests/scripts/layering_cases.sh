#!/usr/bin/env bash
# Runs the layering check on a small tree made for one case and compares its verdict.
#   layering_cases.sh CHECK_SCRIPT CASE
# Each case is a few files with one kind of include; the check must pass the clean ones and
# name the file, the line and the reason for the others.
set -euo pipefail
check="$1"; case_name="$2"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/docs" "$tree/engine/core" "$tree/engine/level" "$tree/engine/store" "$tree/game/core" \
         "$tree/engine/level/detail" "$tree/game/rides" "$tree/tests/game"
cat > "$tree/docs/layering.md" <<'DOC'
```layers
engine/core
engine/level engine/store
game/core game/rides
tests
```
```external
game: SDL
```
DOC
put() { printf '%s\n' "${@:2}" > "$tree/$1"; }
put engine/core/Scene.h '#pragma once' '#include <vector>'
put engine/level/Loader.h '#include "engine/core/Scene.h"'
put engine/level/detail/Parse.h '#pragma once'
put engine/level/Loader.cpp '#include "engine/level/detail/Parse.h"' '#include "Loader.h"'
put game/rides/Ride.cpp '#include "engine/level/Loader.h"'
put tests/game/LoaderTest.cpp '#include "engine/level/detail/Parse.h"' '#include "game/rides/Ride.h"'

expect_code=1
case "$case_name" in
  clean) expect_code=0; expect='' ;;
  upward) put engine/core/Runtime.cpp '' '#include "engine/level/Loader.h"'
          expect='engine/core/Runtime.cpp:2: engine/core may not include engine/level/Loader.h: engine/level sits above it' ;;
  sibling) put engine/store/Sqlite.cpp '  #  include "engine/level/Loader.h"'
           expect='engine/store/Sqlite.cpp:1: engine/store may not include engine/level/Loader.h: engine/level is its sibling in the same layer' ;;
  detail) put game/core/Manager.cpp '#include "engine/level/detail/Parse.h"'
          expect='game/core/Manager.cpp:1: game/core may not include engine/level/detail/Parse.h: a detail/ header is private to engine/level' ;;
  external) put game/core/Input.cpp '#include <SDL2/SDL.h>'
            expect='game/core/Input.cpp:1: game/ may not include <SDL2/SDL.h>' ;;
  unlisted) mkdir -p "$tree/game/roads"; put game/roads/Road.cpp '#include "engine/core/Scene.h"'
            expect='game/roads/Road.cpp: game/roads is not in the layers of docs/layering.md' ;;
  *) echo "unknown case $case_name" >&2; exit 2 ;;
esac

set +e
output="$("$check" "$tree" 2>&1)"
code=$?
set -e
printf '%s\n' "$output"
[[ $code -eq $expect_code ]] || { echo "FAIL: exit code $code, expected $expect_code"; exit 1; }
[[ -z "$expect" || "$output" == *"$expect"* ]] || { echo "FAIL: expected a line with: $expect"; exit 1; }
# One fault, one line: a case must not also trip over the clean files around it.
if [[ $expect_code -ne 0 ]]; then
  [[ "$output" == *"1 layering violation(s)"* ]] || { echo "FAIL: expected exactly one violation"; exit 1; }
fi
echo "ok"
