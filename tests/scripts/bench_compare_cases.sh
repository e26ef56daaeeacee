#!/usr/bin/env bash
# scripts/bench-compare.sh on a copy of the tree's script and frozen bench levels, with the
# real game as both builds or as a stand-in that does other work: it must time the same work
# and refuse, with exit status 3 and a reason, whatever is not the same work.
# Usage: bench_compare_cases.sh SOURCE_DIR IDLEPARK BENCH_SIM CASE
set -euo pipefail
src=$1 game=$2 bench_sim=$3 case=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree/scripts" "$work/tree/bench"
cp "$src/scripts/bench-compare.sh" "$work/tree/scripts/"
cp -r "$src/bench/levels" "$src/bench/scenarios" "$work/tree/bench/"

fail() { echo "FAIL: $case: $*" >&2; exit 1; }

# A build that plays the level on a new park of its own whatever save it is given, as a build
# that cannot read the save would.
cat >"$work/new-park-only" <<STUB
#!/usr/bin/env bash
args=()
while [[ \$# -gt 0 ]]; do
    if [[ \$1 == --save ]]; then shift 2; continue; fi
    args+=("\$1"); shift
done
exec "$game" "\${args[@]}"
STUB
# A build that cannot load the level.
printf '#!/usr/bin/env bash\necho "idlepark: bad level: unknown component" >&2\nexit 2\n' >"$work/cannot-load"
chmod +x "$work/new-park-only" "$work/cannot-load"

compare() {
    status=0
    out=$(SECONDS_OVERRIDE=1 BENCH_SIM="$bench_sim" bash "$work/tree/scripts/bench-compare.sh" "$@" 2>&1) || status=$?
}
expect_refusal() {
    [[ $status -eq 3 ]] || fail "exit status $status, expected 3: $out"
    grep -q "$1" <<<"$out" || fail "the refusal does not say '$1': $out"
    ! grep -q "speed-up" <<<"$out" || fail "it printed figures while refusing: $out"
}

case $case in
same-build)
    compare "$game" "$game" 1 WholePark
    [[ $status -eq 0 ]] || fail "exit status $status: $out"
    grep -q "33/33 pads open at start; the same checksum on both builds" <<<"$out" || fail "$out" ;;
new-park-on-whole-park-save)
    compare "$work/new-park-only" "$game" 1 WholePark
    expect_refusal "the before build started with 0 of 33 price pads open, not the whole park" ;;
cannot-load-level)
    compare "$game" "$work/cannot-load" 1 Stress200
    expect_refusal "the after build did not run all 1 simulated seconds" ;;
level-edited)
    sed -i 's/"IdleBase"/"IdleBase2"/' "$work/tree/bench/levels/IdleBase.json"
    compare "$game" "$game" 1 NewPark
    expect_refusal "no longer the frozen level" ;;
*) fail "unknown case" ;;
esac
echo "bench-compare: $case: ok"
