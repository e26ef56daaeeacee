#!/usr/bin/env bash
# Every check of a commit, the README's test command and what CI runs (.ci/run calls exactly
# this). Sets up (packages, configure, build with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test and benchmark smoke run through ctest. Run
# whole (no arguments), it also builds the libFuzzer targets with Clang and runs each for a
# short fixed time from the seed corpus in the tree, and plays the optimised game's long runs:
# the one-hour soak with its money and growth checks (scripts/soak.sh) and ten minutes of each
# crowd level, which must keep earning (scripts/stress-check.sh); beside the suite when the
# machine has the cores for both, after it otherwise. Arguments go to ctest and skip the
# fuzzing and the long runs.
#
# IDLEPARK_FUZZ_SECONDS: seconds per fuzz target (default 15; 0 skips the fuzzing).
# IDLEPARK_SOAK=0 skips the long runs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
whole=0
[[ $# -eq 0 ]] && whole=1
soakWanted=0
[[ $whole -eq 1 && "${IDLEPARK_SOAK:-1}" != 0 ]] && soakWanted=1

# [Units: cores] Below this the soak and the suite would only slow each other down.
minCoresForBoth=4
soakLog="$root/build/release/soak.log"
longRuns() { "$root/scripts/soak.sh" --hours 1 && "$root/scripts/stress-check.sh"; }
soakJob=
soakFailed=0
# The optimised game first, so the soak can start at once (this also installs what is missing,
# before anything runs beside it).
if [[ $soakWanted -eq 1 ]]; then
  "$root/scripts/setup.sh" release idlepark
  if [[ "$(nproc)" -ge $minCoresForBoth ]]; then
    longRuns >"$soakLog" 2>&1 &
    soakJob=$!
  fi
fi

"$root/scripts/setup.sh" debug
status=0
ctest --preset debug "$@" || status=1
fuzzSeconds="${IDLEPARK_FUZZ_SECONDS:-15}"
if [[ $whole -eq 1 && "$fuzzSeconds" != 0 ]]; then
  "$root/scripts/fuzz.sh" --build "$root/build/fuzz" "$fuzzSeconds" || status=1
fi

if [[ $soakWanted -eq 1 ]]; then
  if [[ -n "$soakJob" ]]; then
    wait "$soakJob" || soakFailed=1
  else
    longRuns >"$soakLog" 2>&1 || soakFailed=1
  fi
  cat "$soakLog"
  if [[ $soakFailed -eq 1 ]]; then
    echo "test: the optimised game's long runs failed (their log is above)" >&2
    status=1
  fi
fi
exit $status
