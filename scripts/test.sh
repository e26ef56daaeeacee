#!/usr/bin/env bash
# Sets up (packages, configure, build with AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs every test and benchmark smoke run through ctest. Run whole (no arguments), it then
# builds the libFuzzer targets with Clang and runs each for a short fixed time from the seed
# corpus in the tree; arguments go to ctest and skip the fuzzing.
#
# IDLEPARK_FUZZ_SECONDS: seconds per fuzz target (default 15; 0 skips the fuzzing).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" debug
cd "$root"
ctest --preset debug "$@"
fuzzSeconds="${IDLEPARK_FUZZ_SECONDS:-15}"
if [[ $# -eq 0 && "$fuzzSeconds" != 0 ]]; then
  "$root/scripts/fuzz.sh" --build "$root/build/fuzz" "$fuzzSeconds"
fi
