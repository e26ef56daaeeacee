#!/usr/bin/env bash
# Fails when a source file includes a header from a folder it may not depend on.
#
#   scripts/check-layering.sh [ROOT]
#
# The order of the folders is read from ROOT/docs/layering.md (the fenced `layers` block:
# one layer per line, lowest first), and the headers a folder may not include from outside
# libraries from its fenced `external` block, so the page and the check cannot drift apart.
# Every file under engine/, game/, app/, tests/ and bench/ is read; only #include lines
# count, so a dependency through a forward declaration stays invisible, as it should.
set -euo pipefail

root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
doc="$root/docs/layering.md"
[[ -f "$doc" ]] || { echo "check-layering: $doc is missing" >&2; exit 2; }

cd "$root"
mapfile -t sources < <(find engine game app tests bench -type f \
    \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.inl' \) 2>/dev/null | LC_ALL=C sort)
[[ ${#sources[@]} -gt 0 ]] || { echo "check-layering: no sources under $root" >&2; exit 2; }

# Each line of grep's output is "file:line:text"; awk reads the page first, then those lines.
{ grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "${sources[@]}" || true; } | LC_ALL=C awk -v doc="$doc" '
# The unit a path belongs to: tests/ and bench/ are one unit each (they sit above
# everything), but for the helpers the tests share in tests/common, which the benchmarks use
# too; a file directly in engine/, game/ or app/ is its own unit (app/main); anything deeper
# belongs to its folder (game/rides/detail/X.h is game/rides).
function unit(path,    n, parts) {
    n = split(path, parts, "/")
    if (parts[1] == "tests" && parts[2] == "common" && n > 2) return "tests/common"
    if (parts[1] == "tests" || parts[1] == "bench") return parts[1]
    if (n == 2) { sub(/\.[^.]*$/, "", parts[2]); return parts[1] "/" parts[2] }
    return parts[1] "/" parts[2]
}
function fail(where, message) { print where ": " message; ++failures }

BEGIN {
    block = ""
    while ((getline line < doc) > 0) {
        if (line ~ /^```/) {
            block = (block == "" && line ~ /^```(layers|external)[[:space:]]*$/) ? substr(line, 4) : ""
            sub(/[[:space:]]+$/, "", block)
            continue
        }
        if (block == "layers" && line ~ /[^[:space:]]/) {
            ++layers
            n = split(line, names, /[[:space:]]+/)
            for (i = 1; i <= n; ++i) if (names[i] != "") {
                if (names[i] in rank) { print doc ": " names[i] " is listed twice"; exit 2 }
                rank[names[i]] = layers
            }
        } else if (block == "external" && line ~ /:/) {
            split(line, halves, ":")
            owner = halves[1]; gsub(/[[:space:]]/, "", owner)
            n = split(halves[2], names, /[[:space:]]+/)
            for (i = 1; i <= n; ++i) if (names[i] != "") banned[owner] = banned[owner] " " names[i]
        }
    }
    if (layers == 0) { print doc ": no ```layers block"; exit 2 }
}

{
    split($0, f, ":")
    file = f[1]; lineNo = f[2]
    text = substr($0, length(file) + length(lineNo) + 3)
    from = unit(file)
    if (!(from in rank)) {
        if (!(from in reported)) fail(file, from " is not in the layers of docs/layering.md: add it where it belongs")
        reported[from] = 1
        next
    }
    top = substr(from, 1, index(from "/", "/") - 1)

    if (match(text, /<[^>]+>/)) {
        header = substr(text, RSTART + 1, RLENGTH - 2)
        n = split(banned[top], prefixes, " ")
        for (i = 1; i <= n; ++i)
            if (index(header, prefixes[i]) == 1)
                fail(file ":" lineNo, top "/ may not include <" header "> (its outside headers stay behind the engine)")
        next
    }
    if (!match(text, /"[^"]+"/)) next
    header = substr(text, RSTART + 1, RLENGTH - 2)
    if (header !~ /^(engine|game|app|tests|bench)\//) next  # a header next to the file
    to = unit(header)
    if (to == from) next
    if (!(to in rank)) { fail(file ":" lineNo, "includes " header " from " to ", which is not in the layers of docs/layering.md"); next }
    if (header ~ /\/detail\// && top != "tests" && top != "bench")
        fail(file ":" lineNo, from " may not include " header ": a detail/ header is private to " to)
    else if (rank[to] == rank[from])
        fail(file ":" lineNo, from " may not include " header ": " to " is its sibling in the same layer")
    else if (rank[to] > rank[from])
        fail(file ":" lineNo, from " may not include " header ": " to " sits above it")
}

END {
    if (failures) { print failures " layering violation(s); the order is in docs/layering.md"; exit 1 }
}
'
