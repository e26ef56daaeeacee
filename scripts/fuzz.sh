#!/usr/bin/env bash
# Builds the fuzz targets with Clang's libFuzzer (plus AddressSanitizer and UBSan) and runs
# each for as long as asked, starting from its seed corpus.
#
#   scripts/fuzz.sh [--build DIR] [SECONDS_PER_TARGET] [TARGET...]
#
# Defaults: the build folder build/fuzz of this checkout, 60 s each, every target (level
# input_steps save_file components). New inputs that find more code go to DIR/corpus/<target>
# (the seeds in tests/fuzz/corpus stay as they are); a crash leaves its input in DIR/crash-*,
# and becomes a test case. Each run's last line of figures (executions, speed) is printed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/fuzz"
if [[ "${1:-}" == "--build" ]]; then
  [[ $# -ge 2 ]] || { echo "fuzz: --build needs a folder" >&2; exit 2; }
  mkdir -p "$2"
  build="$(cd "$2" && pwd)"
  shift 2
fi
seconds="${1:-60}"
shift || true
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(level input_steps save_file components)

if ! command -v clang++ >/dev/null; then
  echo "fuzz: needs clang++ (Debian package clang; scripts/setup.sh installs it)" >&2
  exit 2
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DIDLEPARK_SANITIZE=ON -DIDLEPARK_WERROR=OFF \
  -DIDLEPARK_FUZZ=ON >/dev/null
cmake --build "$build" -j "${IDLEPARK_JOBS:-6}" --target "${targets[@]/#/fuzz_}"

status=0
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  echo "fuzz: $target for $seconds s"
  log="$build/fuzz-$target.log"
  if ! (cd "$build" && "./tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
          "$corpus" "$root/tests/fuzz/corpus/$target") >"$log" 2>&1; then
    cat "$log" >&2
    echo "fuzz: $target found a fault (its input: $build/crash-*)" >&2
    status=1
  fi
  # libFuzzer's closing summary: how many inputs it ran in how long.
  { grep -E '^(#[0-9]+|Done [0-9]+ runs)' "$log" || true; } | tail -n 2 | sed "s/^/fuzz: $target: /"
done
exit $status
