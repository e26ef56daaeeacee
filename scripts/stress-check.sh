#!/usr/bin/env bash
# Plays each stress level as the benchmarks play it (the autopilot, seed 1, a save of its own in
# a new temporary folder) for ten simulated minutes, and fails when the park stops earning: a
# minute after the first in which the visitors paid in less than a quarter of the run's mean
# minute. A crowd that has stalled (a line that no longer moves, a ride that no longer runs)
# is what such a minute shows, and a benchmark of a stalled park measures nothing.
#
#   scripts/stress-check.sh [--seconds S] [--binary PATH] [LEVEL...]
#
# Defaults: 600 simulated seconds, the release build, the levels Stress50, Stress200 and
# Stress1000 (written by scripts/make-stress-level.py).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds=600
binary="$root/build/release/app/idlepark"
levels=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --binary) binary="$2"; shift 2 ;;
    -*) echo "stress-check: unknown option $1" >&2; exit 2 ;;
    *) levels+=("$1"); shift ;;
  esac
done
[[ ${#levels[@]} -gt 0 ]] || levels=(Stress50 Stress200 Stress1000)
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || (( seconds < 180 || seconds % 60 != 0 )); then
  echo "stress-check: --seconds: expected whole simulated minutes in seconds, at least 180, got $seconds" >&2
  exit 2
fi
if [[ ! -x "$binary" ]]; then
  echo "stress-check: no game at $binary (build it with: scripts/setup.sh release)" >&2
  exit 2
fi

dir="$(mktemp -d "${TMPDIR:-/tmp}/idlepark-stress-XXXXXX")"
trap 'rm -rf "$dir"' EXIT

failed=0
for level in "${levels[@]}"; do
  "$binary" sim --level "$level" --autopilot --seed 1 --seconds "$seconds" --save "$dir/$level.db" \
    --samples "$dir/$level.samples" --report "$dir/$level.json" >/dev/null
  # A sample a minute: column 1 is the simulated second, column 6 the money paid in so far.
  awk -v level="$level" '
    /^#/ { next }
    $1 in seen { next }
    { seen[$1] = 1; t[n] = $1; paid[n] = $6; n++ }
    END {
      if (n < 3) { printf "stress-check: %s: too few samples\n", level; exit 1 }
      # The first minute fills the rides and registers them: it is left out.
      for (i = 2; i < n; i++) { minute[i] = paid[i] - paid[i - 1]; sum += minute[i]; list = list " " minute[i] }
      mean = sum / (n - 2)
      printf "stress-check: %s: paid in per minute after the first:%s (mean %.0f)\n", level, list, mean
      for (i = 2; i < n; i++)
        if (minute[i] <= 0 || minute[i] < mean / 4) {
          printf "stress-check: %s: the park stopped earning: %d paid in from %d s to %d s\n", level, minute[i], t[i - 1], t[i]
          bad = 1
        }
      exit bad
    }' "$dir/$level.samples" || failed=1
done
exit "$failed"
