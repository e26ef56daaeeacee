#!/usr/bin/env bash
# Cases for scripts/doc-figures.py, on a balance run's own output kept in tests/data/balance.
# Usage: doc_figures_cases.sh SOURCE_DIR CASE
set -euo pipefail
src="$1"
case_name="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
run() { python3 "$src/scripts/doc-figures.py" "$src/tests/data/balance/summary.txt" \
  "$src/tests/data/balance/balance.csv" "$@"; }

case "$case_name" in
  shipped-docs)
    # The docs the script serves keep every marker, and the rewrite puts the run's figures there.
    cp "$src/docs/economy.md" "$src/docs/balance.md" "$work/"
    run "$work/economy.md" "$work/balance.md"
    grep -q "every pad is open for every seed, by minute" "$work/economy.md"
    grep -q "^| 0 - 5 | [0-9]* | [0-9]* | CarouselPad" "$work/economy.md"
    grep -q "^| after 55 | [0-9]* | 33 | nothing left to buy |" "$work/economy.md"
    head -n 2 "$src/tests/data/balance/summary.txt" > "$work/expected-head"
    grep -qxF -f "$work/expected-head" "$work/balance.md"
    # Nothing outside the markers changes.
    for f in economy.md balance.md; do
      diff <(sed '/<!-- figures:/,/<!-- \/figures:/d' "$src/docs/$f") \
           <(sed '/<!-- figures:/,/<!-- \/figures:/d' "$work/$f")
    done
    ;;
  unknown-marker)
    printf '<!-- figures:nonesuch -->\nold\n<!-- /figures:nonesuch -->\n' > "$work/doc.md"
    cp "$work/doc.md" "$work/before.md"
    if run "$work/doc.md" 2> "$work/err"; then echo "an unknown marker was accepted"; exit 1; fi
    grep -q 'unknown figures marker "nonesuch"' "$work/err"
    cmp "$work/doc.md" "$work/before.md"
    ;;
  no-marker)
    printf '# A page that lost its markers\n' > "$work/doc.md"
    if run "$work/doc.md" 2> "$work/err"; then echo "a doc without markers was accepted"; exit 1; fi
    grep -q "no figures markers" "$work/err"
    ;;
  unfinished-run)
    # A run in which some seed left a pad shut has no "every pad open" figure to quote.
    grep -v '^Every pad open' "$src/tests/data/balance/summary.txt" > "$work/summary.txt"
    cp "$src/docs/economy.md" "$work/"
    if python3 "$src/scripts/doc-figures.py" "$work/summary.txt" "$src/tests/data/balance/balance.csv" \
        "$work/economy.md" 2> "$work/err"; then
      echo "a summary without every pad open was accepted"; exit 1
    fi
    grep -q 'no "Every pad open" line' "$work/err"
    cmp "$work/economy.md" "$src/docs/economy.md"
    ;;
  stalled-seed)
    # A seed that left pads shut is a stalled park: no figure of it reaches the docs.
    sed -e 's/(8 of 8 seeds)/(7 of 8 seeds)/' -e '$a NOT OPENED: GondolaHostPad (2510) stayed shut for seed 4' \
      "$src/tests/data/balance/summary.txt" > "$work/summary.txt"
    cp "$src/docs/economy.md" "$work/"
    if python3 "$src/scripts/doc-figures.py" "$work/summary.txt" "$src/tests/data/balance/balance.csv" \
        "$work/economy.md" 2> "$work/err"; then
      echo "a run with a stalled seed was written into the docs"; exit 1
    fi
    grep -q 'only 7 of 8 seeds opened every pad (NOT OPENED: GondolaHostPad' "$work/err"
    cmp "$work/economy.md" "$src/docs/economy.md"
    ;;
  *) echo "unknown case $case_name"; exit 2 ;;
esac
