#!/usr/bin/env bash
# Measures the park again and rewrites the balance figures the docs quote (docs/economy.md,
# docs/balance.md, between their "figures" markers), so a change to the park refreshes them in
# one step. Builds the optimised game first. Takes under a minute on two cores.
# Usage: scripts/doc-figures.sh [--check]
#   --check  rewrites nothing; fails when the docs' figures differ from a new measurement.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
check=0
case "${1:-}" in
  "") ;;
  --check) check=1 ;;
  *) echo "doc-figures: unknown option \"$1\" (usage: scripts/doc-figures.sh [--check])" >&2; exit 2 ;;
esac

# The run the docs describe: eight seeds, two hours each, the whole park opens within the first.
seeds=8
minutes=120

"$root/scripts/setup.sh" release idlepark
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$root/build/release/app/idlepark" balance --seeds "$seeds" --minutes "$minutes" --out "$work" \
  > "$work/summary.txt"

docs=(docs/economy.md docs/balance.md)
if [ "$check" -eq 1 ]; then
  mkdir -p "$work/docs"
  for d in "${docs[@]}"; do cp "$root/$d" "$work/$d"; done
  (cd "$work" && python3 "$root/scripts/doc-figures.py" summary.txt balance.csv "${docs[@]}" > /dev/null)
  status=0
  for d in "${docs[@]}"; do diff -u "$root/$d" "$work/$d" || status=1; done
  [ "$status" -eq 0 ] && echo "doc-figures: the docs' figures are current"
  exit "$status"
fi
cd "$root"
python3 scripts/doc-figures.py "$work/summary.txt" "$work/balance.csv" "${docs[@]}"
