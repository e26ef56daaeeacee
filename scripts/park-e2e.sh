#!/usr/bin/env bash
# The whole park from a fresh save with the autopilot: every price pad paid off within the time
# the park's economy promises (docs/economy.md), no coin made or lost on the way, once the park
# is complete objects, money pieces and memory steady from one hour of play to the next, and a
# restart on the save of the complete park bringing back the same park. Too long for every CI
# run; run it on a release build after changing prices, payouts, the park's level or the
# autopilot.
#
#   scripts/park-e2e.sh [--promise S] [--binary PATH] [--tests PATH] [--keep]
#
# --promise: simulated seconds by which every pad must be paid off (default 55 minutes, what
# docs/economy.md promises; the playthrough test holds the same figure). The run goes on for
# an hour after it, and growth is judged over that hour with the soak's slack.
# --tests: the autopilot test program whose playthrough is run for the promised time.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
promise=3300
tests="$root/build/release/tests/app/autopilot/test_app_autopilot"
pass=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --promise) promise="$2"; shift 2 ;;
    --binary) pass+=(--binary "$2"); shift 2 ;;
    --tests) tests="$2"; shift 2 ;;
    --keep) pass+=(--keep); shift ;;
    *) echo "park-e2e: unknown option $1" >&2; exit 2 ;;
  esac
done
if ! [[ "$promise" =~ ^[0-9]+$ ]] || (( promise == 0 || promise % 60 != 0 )); then
  echo "park-e2e: --promise: expected whole simulated minutes in seconds (a multiple of 60), got $promise" >&2
  exit 2
fi
if [[ ! -x "$tests" ]]; then
  echo "park-e2e: no test program at $tests (build it with: cmake --preset release && cmake --build --preset release)" >&2
  exit 2
fi

"$root/scripts/soak.sh" --seconds $((promise + 3600)) --warmup "$promise" --period 3600 \
  --all-pads-by "$promise" "${pass[@]}"
echo "park-e2e: restart after $promise simulated s"
IDLEPARK_PLAYTHROUGH_SECONDS="$promise" "$tests" --gtest_filter='ParkPlaythroughTest.*' --gtest_brief=1
