#!/usr/bin/env bash
# Sets up (packages, configure, build with AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs every test and benchmark smoke run through ctest.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" debug
cd "$root"
ctest --preset debug "$@"
