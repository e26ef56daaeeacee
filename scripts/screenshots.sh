#!/usr/bin/env bash
# Takes the pictures of docs/playing.md: the park on a new save as a player first sees it, and
# the same park after a stretch of play by the autopilot. Each run gets its own new save in a
# temporary folder, so the player's own save is never touched. Uses a virtual X server when no
# display is set. The pictures go to build/screenshots/SIZE, so a look at another size leaves
# the docs' own pictures alone; --docs replaces those instead.
# Usage: scripts/screenshots.sh [--docs] [SIZE]   (default 1280x720)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
docs=0
if [ "${1:-}" = "--docs" ]; then
  docs=1
  shift
fi
size="${1:-1280x720}"
if ! [[ "$size" =~ ^[0-9]+x[0-9]+$ ]]; then
  echo "screenshots: \"$size\" is not a size like 1280x720 (usage: scripts/screenshots.sh [--docs] [SIZE])" >&2
  exit 2
fi
out="$root/build/screenshots/$size"
if [ "$docs" -eq 1 ]; then out="$root/docs/images"; fi
"$root/scripts/setup.sh" release idlepark
game="$root/build/release/app/idlepark"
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
