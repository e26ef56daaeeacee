#!/usr/bin/env bash
# Sets up (packages, configure, an optimised build of the game alone) and starts the game in
# a window. A second launch with nothing to rebuild starts at once and prints nothing.
# Arguments go to `idlepark play` (for example --level NAME or --size 1600x900).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" release idlepark
exec "$root/build/release/app/idlepark" play "$@"
