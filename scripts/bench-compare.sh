#!/usr/bin/env bash
# Times two builds of the game on the same levels and prints a before/after table.
#
#   scripts/bench-compare.sh BEFORE_BINARY AFTER_BINARY [RUNS] [SECONDS] [LEVELS...]
#
# Each run is a headless `sim --autopilot --seed 1` on a new save file in a temporary folder
# (never the player's save) with an empty cache folder, the two builds taking turns run by
# run so a change in the machine's load hits both alike. Set CORE=<n> to pin every run to that processor (taskset).
# Set OPEN_PARK=1 to start every run on a save with every price pad of the level bought (the
# whole park running); bench_sim writes that save (BENCH_SIM=<path>, default the release
# build's), so both builds start from the same one whatever they can do themselves.
# Set LEVELS=<dir> to read the levels from there (default: this tree's levels/), e.g. the
# levels of the before build's own revision when the level format has moved on since.
# Figures per level: simulated seconds per wall second and wall milliseconds per frame,
# min / median / max over the runs, and the median speed-up.
set -euo pipefail
if [[ $# -lt 2 ]]; then sed -n '2,16p' "$0"; exit 2; fi
before=$1 after=$2 runs=${3:-5} seconds=${4:-120}
shift $(( $# < 4 ? $# : 4 ))
levels=("$@")
[[ ${#levels[@]} -gt 0 ]] || levels=(IdleBase Stress50 Stress200 Stress1000)
root=$(cd "$(dirname "$0")/.." && pwd)
levels_dir=${LEVELS:-$root/levels}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pin=()
[[ -n ${CORE:-} ]] && pin=(taskset -c "$CORE")
bench_sim=${BENCH_SIM:-$root/build/release/bench/sim/bench_sim}
if [[ -n ${OPEN_PARK:-} && ! -x $bench_sim ]]; then
    echo "OPEN_PARK needs bench_sim: build the release preset or set BENCH_SIM" >&2
    exit 2
fi

# One run: prints the wall seconds the runner reports for the simulated time.
run() {
    local bin=$1 level=$2 save
    save=$(mktemp -d "$work/save.XXXXXX")/save.db
    [[ -z ${OPEN_PARK:-} ]] || "$bench_sim" --open-every-pad "$save" "$levels_dir/$level.json"
    # A cache folder of its own too: every run bakes, so both builds time the same work.
    XDG_CACHE_HOME=$(dirname "$save")/cache "${pin[@]}" "$bin" sim --levels "$levels_dir" --level "$level" --seconds "$seconds" --seed 1 \
        --autopilot --save "$save" | sed -n 's/.*(\([0-9.]*\) s wall).*/\1/p'
}

# min / median / max of the numbers on stdin, with a scale and a format.
stats() {
    sort -g | awk -v f="$1" '{ v[NR] = $1 } END {
        m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf f " / " f " / " f, v[1], m, v[NR] }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

frames=$(awk -v s="$seconds" 'BEGIN { printf "%d", s * 60 + 0.5 }')
printf '%-11s %-6s %-30s %-26s\n' level build "sim s / wall s (min/med/max)" "ms / frame (min/med/max)"
for level in "${levels[@]}"; do
    : >"$work/b" ; : >"$work/a"
    for ((i = 0; i < runs; i++)); do
        run "$before" "$level" >>"$work/b"
        run "$after" "$level" >>"$work/a"
    done
    for side in b a; do
        name=$([[ $side == b ]] && echo before || echo after)
        speed=$(awk -v s="$seconds" '{ print s / $1 }' "$work/$side" | stats %.0f)
        frame=$(awk -v n="$frames" '{ print 1000 * $1 / n }' "$work/$side" | stats %.3f)
        printf '%-11s %-6s %-30s %-26s\n' "$level" "$name" "$speed" "$frame"
    done
    mb=$(median <"$work/b") ma=$(median <"$work/a")
    awk -v b="$mb" -v a="$ma" -v l="$level" 'BEGIN { printf "%-11s speed-up (median) %.2fx\n", l, b / a }'
done
