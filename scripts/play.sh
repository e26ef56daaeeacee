#!/usr/bin/env bash
# Sets up (packages, configure, an optimised build of the game alone) and starts the game in
# a window. A second launch with nothing to rebuild starts at once and prints nothing.
# Arguments go to `idlepark play` (for example --level NAME or --size 1600x900).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# The same test the game makes, before minutes of building for a window that cannot open.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
  echo "play.sh: no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set);" \
       "run it under xvfb-run, or build with scripts/setup.sh and run build/release/app/idlepark sim" >&2
  exit 2
fi
"$root/scripts/setup.sh" release idlepark
exec "$root/build/release/app/idlepark" play "$@"
