#!/usr/bin/env bash
# Retakes the pictures in docs/playing.md: the park on a new save as a player first sees it, and
# the same park after a stretch of play by the autopilot. Each run gets its own new save in a
# temporary folder, so the player's own save is never touched. Uses a virtual X server when no
# display is set. Usage: scripts/screenshots.sh [SIZE]   (default 1280x720)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
size="${1:-1280x720}"
"$root/scripts/setup.sh" release idlepark
game="$root/build/release/app/idlepark"
out="$root/docs/images"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

wrap=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  wrap=(xvfb-run -a -s "-screen 0 ${size}x24")
fi

# [Units: frames at 1/60 s] The first minute, and two minutes of the autopilot's play.
first_minute=3600
busy=7200

"${wrap[@]}" "$game" play --level IdleBase --size "$size" --save "$work/first.db" \
  --frames "$first_minute" --screenshot "$out/first-minute.png"
"${wrap[@]}" "$game" play --level IdleBase --size "$size" --save "$work/busy.db" --autopilot \
  --frames "$busy" --screenshot "$out/busy-park.png"
echo "screenshots: wrote $out/first-minute.png and $out/busy-park.png"
