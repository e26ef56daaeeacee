#!/usr/bin/env bash
# Builds the fuzz targets with Clang's libFuzzer (plus AddressSanitizer and UBSan) in
# build/fuzz and runs each for as long as asked, starting from its seed corpus.
#
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]     default: 60 s each; level input_steps save_file
#
# New inputs that find more code go to build/fuzz/corpus/<target> (the seeds in tests/fuzz/corpus
# stay as they are); a crash leaves its input in build/fuzz/crash-*, and becomes a test case.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
shift || true
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(level input_steps save_file)
build="$root/build/fuzz"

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
  (cd "$build" && "./tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
     "$corpus" "$root/tests/fuzz/corpus/$target") || status=1
done
exit $status
