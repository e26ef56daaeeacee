#!/usr/bin/env bash
# Plays the park with the autopilot for a long time on a save of its own, and fails when money
# is not conserved or the park keeps growing once it has settled.
#
#   scripts/soak.sh [--hours N] [--seconds S] [--warmup S] [--period S] [--all-pads-by S]
#                   [--binary PATH] [--keep]
#
# Defaults: 8 simulated hours, a warm-up hour, growth judged hour by hour, the release build.
# The save lives in a new temporary folder, never the player's own. Checked from the samples
# `idlepark sim --samples` writes once a simulated minute:
#   - money: what the park holds (wallet, piles, paid parts of pads) minus what visitors paid
#     in is the same in every sample;
#   - after the warm-up, from one period to the next: objects that are not visitors grow by at
#     most 64 (new rides and pads opening), the money pool by at most one collection's burst
#     of pieces (20), resident memory by at most 16 MiB or 5 %, whichever is more;
#   - with --all-pads-by S: every price pad of the park is paid off by S simulated seconds.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds=$((8 * 3600))
warmup=3600
period=3600
binary="$root/build/release/app/idlepark"
keep=0
allPadsBy=-1
while [[ $# -gt 0 ]]; do
  case "$1" in
    --hours) seconds=$(awk -v h="$2" 'BEGIN { printf "%d", h * 3600 }'); shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --warmup) warmup="$2"; shift 2 ;;
    --period) period="$2"; shift 2 ;;
    --all-pads-by) allPadsBy="$2"; shift 2 ;;
    --binary) binary="$2"; shift 2 ;;
    --keep) keep=1; shift ;;
    *) echo "soak: unknown option $1" >&2; exit 2 ;;
  esac
done
if [[ ! -x "$binary" ]]; then
  echo "soak: no game at $binary (build it with: cmake --preset release && cmake --build --preset release)" >&2
  exit 2
fi

dir="$(mktemp -d "${TMPDIR:-/tmp}/idlepark-soak-XXXXXX")"
if [[ $keep -eq 0 ]]; then trap 'rm -rf "$dir"' EXIT; else echo "soak: files kept in $dir"; fi

# ASan keeps freed memory in quarantine, which would read as growth; a small one still finds
# use-after-free in a sanitizer build.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=4"
start=$(date +%s)
"$binary" sim --autopilot --seed 1 --seconds "$seconds" --save "$dir/save.db" --samples "$dir/samples.txt" \
  --report "$dir/report.json" >/dev/null
wall=$(($(date +%s) - start))

awk -v warmup="$warmup" -v period="$period" -v wall="$wall" -v allPadsBy="$allPadsBy" '
  /^#/ { next }
  {
    t = $1; objects = $2; pool = $3; rss = $4; held = $5; paid = $6; padsOpen = $7; padsTotal = $8
    if (allOpenAt == "" && padsTotal > 0 && padsOpen == padsTotal) allOpenAt = t
    if (!started) { base = held - paid; started = 1 }
    if (held - paid != base) {
      printf "soak: money not conserved at %d s: held %d, paid in %d, off by %d\n", t, held, paid, held - paid - base
      failed = 1
    }
    if (t >= warmup && (t - warmup) % period == 0) {
      if (have) {
        memSlack = rss * 0.05; if (memSlack < 16384) memSlack = 16384
        if (objects - lastObjects > 64) { printf "soak: objects grew by %d (%d to %d) in the period to %d s\n", objects - lastObjects, lastObjects, objects, t; failed = 1 }
        if (pool - lastPool > 20) { printf "soak: money pool grew by %d (%d to %d) in the period to %d s\n", pool - lastPool, lastPool, pool, t; failed = 1 }
        if (rss - lastRss > memSlack) { printf "soak: memory grew by %d KiB (%d to %d) in the period to %d s\n", rss - lastRss, lastRss, rss, t; failed = 1 }
      }
      have = 1; lastObjects = objects; lastPool = pool; lastRss = rss
    }
    last = t; n++
  }
  END {
    if (n == 0) { print "soak: no samples"; exit 1 }
    printf "soak: %d simulated s in %d s wall, %d samples; last: %d objects, %d pool pieces, %d KiB, money held %d, paid in %d\n", last, wall, n, objects, pool, rss, held, paid
    printf "soak: %d of %d pads paid off%s\n", padsOpen, padsTotal, allOpenAt == "" ? "" : sprintf(", all of them by %d s", allOpenAt)
    if (allPadsBy >= 0 && (allOpenAt == "" || allOpenAt > allPadsBy)) {
      printf "soak: not every pad was paid off by %d s\n", allPadsBy
      failed = 1
    }
    exit failed
  }' "$dir/samples.txt"
