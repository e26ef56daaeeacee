#!/usr/bin/env bash
# The headless runner built for the web, run under node, must give the same parks as the
# native build: each row runs both and compares the reports' checksums and figures.
# Needs build/web (scripts/web.sh build) and build/release (scripts/setup.sh release).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
native="$root/build/release/app/idlepark"
web="$root/build/web/app/idlepark.js"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Emitted code runs under node 20 only without its experimental fetch ("Failed to parse URL").
node_cmd=(node --no-experimental-fetch)

# level seconds seed extra-arguments
runs=(
  "IdleBase 600 1 --autopilot"
  "Stress200 300 1"
)

failed=0
for row in "${runs[@]}"; do
  read -r level seconds seed extra <<<"$row"
  args=(sim --level "$level" --seconds "$seconds" --seed "$seed" ${extra:+$extra})
  t0=$(date +%s.%N)
  "$native" "${args[@]}" --report "$work/native.json" > /dev/null
  t1=$(date +%s.%N)
  "${node_cmd[@]}" "$web" "${args[@]}" --report "$work/web.json" > /dev/null
  t2=$(date +%s.%N)
  n="$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["checksum"])' "$work/native.json")"
  w="$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["checksum"])' "$work/web.json")"
  verdict=same
  if [ "$n" != "$w" ]; then verdict=DIFFERENT; failed=$((failed + 1)); fi
  printf '%-40s native %s (%.1f s)  node %s (%.1f s)  %s\n' "$row" "$n" "$(echo "$t1 - $t0" | bc)" "$w" \
    "$(echo "$t2 - $t1" | bc)" "$verdict"
done
echo "$(( ${#runs[@]} - failed )) passed, $failed failed"
[ "$failed" -eq 0 ]
