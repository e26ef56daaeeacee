#!/usr/bin/env bash
# Sets up (packages, configure, optimised build) and starts the game in a window.
# Arguments go to `idlepark play` (for example --level NAME or --size 1600x900).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" release
exec "$root/build/release/app/idlepark" play "$@"
