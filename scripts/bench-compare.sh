#!/usr/bin/env bash
# Times two builds of the game on the same work and prints a before/after table.
#
#   scripts/bench-compare.sh BEFORE_BINARY AFTER_BINARY [RUNS] [SCENARIO...]
#
# A scenario is a file in bench/scenarios (named without .json; default: all of them): a level
# of bench/levels, a frozen copy that every build since the stress levels came in can load,
# how the save starts (newSave, or everyPadOpen: every price pad bought, the whole park
# running), the simulated seconds and the seed. Each run is a headless
# `sim --autopilot` on a save of its own in a temporary folder with an empty cache folder, the
# two builds taking turns run by run so a change in the machine's load hits both alike.
#
# The two builds must do the same work, or no figure is printed and the script exits 3: the
# frozen level must still be the one the scenario names (by its SHA-256), both builds must
# run every frame, and both must start with the same price pads open out of the same number
# (with everyPadOpen, all of them). A build that cannot load the level, or quietly plays a
# new park on a whole-park save, is refused rather than timed.
#
# Environment: CORE=<n> pins every run to that processor (taskset). SECONDS_OVERRIDE=<s>
# replaces every scenario's simulated time. CALLGRIND=1 adds one run of each build under
# valgrind's callgrind per scenario and prints the instructions it counted (steadier than
# wall time on a busy machine); CALLGRIND_SECONDS=<s> shortens those runs. BENCH_SIM=<path>
# names the bench_sim that writes the everyPadOpen save (default: this tree's release build),
# so both builds start from the same save whatever they can write themselves.
# Figures per scenario: simulated seconds per wall second and wall milliseconds per frame
# (load included), min / median / max over the runs, and the median speed-up.
set -euo pipefail
if [[ $# -lt 2 ]]; then sed -n '2,27p' "$0"; exit 2; fi
before=$1 after=$2 runs=${3:-5}
shift $(( $# < 3 ? $# : 3 ))
root=$(cd "$(dirname "$0")/.." && pwd)
scenario_dir=$root/bench/scenarios
levels_dir=$root/bench/levels
scenarios=("$@")
if [[ ${#scenarios[@]} -eq 0 ]]; then
    for f in "$scenario_dir"/*.json; do scenarios+=("$(basename "$f" .json)"); done
fi
for bin in "$before" "$after"; do
    [[ -x $bin ]] || { echo "bench-compare: $bin: not an executable game binary" >&2; exit 2; }
done
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "bench-compare: RUNS: expected a whole number above 0, got '$runs'" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pin=()
[[ -n ${CORE:-} ]] && pin=(taskset -c "$CORE")
bench_sim=${BENCH_SIM:-$root/build/release/bench/sim/bench_sim}

refuse() { echo "bench-compare: $scenario: not the same work: $*" >&2; exit 3; }

# One field of the scenario file.
field() {
    python3 - "$scenario_dir/$scenario.json" "$1" <<'EOF'
import json, sys
path, key = sys.argv[1], sys.argv[2]
try:
    value = json.load(open(path))[key]
except (OSError, ValueError) as e:
    sys.exit(f"{path}: cannot read the scenario: {e}")
except KeyError:
    sys.exit(f"{path}: the scenario has no \"{key}\"")
print(value)
EOF
}

# One run: `wall frames padsOpen padsTotal checksum` on stdout, or the run's error on stderr
# and a failing status. Words after the binary go before it (taskset, valgrind).
run() {
    local bin=$1 dir out samples first
    shift
    dir=$(mktemp -d "$work/run.XXXXXX")
    cp "$work/save.db" "$dir/save.db" 2>/dev/null || true
    samples=$dir/samples
    if ! out=$(XDG_CACHE_HOME=$dir/cache "$@" "$bin" sim --levels "$levels_dir" --level "$level" --seconds "$seconds" \
            --seed "$seed" --autopilot --save "$dir/save.db" --samples "$samples" 2>"$dir/err"); then
        echo "$bin: the run failed: $(tail -n 3 "$dir/err")" >&2
        return 1
    fi
    first=$(grep -v '^#' "$samples" | head -n 1)
    sed -n 's/^simulated \([0-9.]*\) s in \([0-9]*\) frames (\([0-9.]*\) s wall).*checksum \([0-9a-f]*\).*/\3 \2 \1 \4/p' <<<"$out" |
        awk -v f="$first" -v want="$seconds" '{ split(f, s, " ");
            if ($3 + 0.01 < want) exit 1;
            print $1, $2, s[7], s[8], $4 }'
}

# min / median / max of the numbers on stdin, with a format.
stats() {
    sort -g | awk -v f="$1" '{ v[NR] = $1 } END {
        m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf f " / " f " / " f, v[1], m, v[NR] }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Checks one run's start against the other build's and the scenario's.
check_start() {
    local name=$1 open=$2 total=$3
    [[ -n $open && -n $total ]] || refuse "the $name build wrote no health sample"
    if [[ $start == everyPadOpen && $open != "$total" ]]; then
        refuse "the $name build started with $open of $total price pads open, not the whole park"
    fi
    if [[ -n ${pads:-} && $pads != "$open/$total" ]]; then
        refuse "one build started with $pads price pads open, the $name build with $open/$total"
    fi
    pads=$open/$total
}

printf '%-11s %-6s %-30s %-26s %s\n' scenario build "sim s / wall s (min/med/max)" "ms / frame (min/med/max)" "instructions"
for scenario in "${scenarios[@]}"; do
    [[ -f $scenario_dir/$scenario.json ]] || { echo "bench-compare: no scenario $scenario in $scenario_dir" >&2; exit 2; }
    level=$(field level) start=$(field start) seed=$(field seed) seconds=${SECONDS_OVERRIDE:-$(field seconds)}
    level_file=$levels_dir/$level.json
    [[ -f $level_file ]] || refuse "its level $level_file is missing"
    [[ $(sha256sum "$level_file" | cut -d' ' -f1) == "$(field levelSha256)" ]] ||
        refuse "$level_file is no longer the frozen level the scenario names; figures on it would not compare with earlier ones"
    rm -f "$work/save.db"
    case $start in
        newSave) ;;
        everyPadOpen)
            [[ -x $bench_sim ]] || { echo "bench-compare: $scenario needs bench_sim: build the release preset or set BENCH_SIM" >&2; exit 2; }
            "$bench_sim" --open-every-pad "$work/save.db" "$level_file" ;;
        *) echo "bench-compare: $scenario_dir/$scenario.json: start must be newSave or everyPadOpen, not '$start'" >&2; exit 2 ;;
    esac
    pads=
    : >"$work/b"
    : >"$work/a"
    for ((i = 0; i < runs; i++)); do
        for side in b a; do
            bin=$([[ $side == b ]] && echo "$before" || echo "$after")
            name=$([[ $side == b ]] && echo before || echo after)
            line=$(run "$bin" "${pin[@]}") || refuse "the $name build did not run all $seconds simulated seconds"
            read -r wall frames open total sum <<<"$line"
            check_start "$name" "$open" "$total"
            echo "$wall $frames $sum" >>"$work/$side"
        done
    done
    instructions_b="" instructions_a=""
    if [[ -n ${CALLGRIND:-} ]]; then
        cg_seconds=${CALLGRIND_SECONDS:-$seconds}
        for side in b a; do
            bin=$([[ $side == b ]] && echo "$before" || echo "$after")
            saved=$seconds seconds=$cg_seconds
            run "$bin" valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file="$work/cg.log" >/dev/null ||
                refuse "the callgrind run of $bin failed"
            seconds=$saved
            printf -v "instructions_$side" '%s' "$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/cg.log" | awk '{ printf "%.2f G", $1 / 1e9 }') in ${cg_seconds} s"
        done
    fi
    for side in b a; do
        name=$([[ $side == b ]] && echo before || echo after)
        speed=$(awk -v s="$seconds" '{ print s / $1 }' "$work/$side" | stats %.0f)
        frame=$(awk '{ print 1000 * $1 / $2 }' "$work/$side" | stats %.3f)
        printf '%-11s %-6s %-30s %-26s %s\n' "$scenario" "$name" "$speed" "$frame" "$(eval echo "\$instructions_$side")"
    done
    mb=$(cut -d' ' -f1 "$work/b" | median) ma=$(cut -d' ' -f1 "$work/a" | median)
    same=$(cat "$work/b" "$work/a" | cut -d' ' -f3 | sort -u | wc -l)
    awk -v b="$mb" -v a="$ma" -v l="$scenario" -v p="$pads" -v s="$same" 'BEGIN {
        printf "%-11s speed-up (median) %.2fx; %s pads open at start; %s\n", l, b / a, p,
            (s == 1 ? "the same checksum on both builds" : "checksums differ between the builds") }'
done
