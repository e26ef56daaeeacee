#!/usr/bin/env bash
# Takes the pictures of the park a player sees, at the screens players use: the first minute on
# a new save, and the whole park (every pad bought by the autopilot, headless, on a save of its
# own) a minute into a session of the autopilot's play. Each picture comes with the game's
# report of its last frame (PICTURE.json: the layout section gives every text's rectangle, the
# share of sky and the counter's contrast), and a line per picture sums them up. Each run gets
# its own new save in a temporary folder, so the player's own save is never touched. Uses a
# virtual X server when no display is set.
#
# The pictures go to build/screenshots/SIZE/{first-minute,whole-park}.png; --docs also copies
# the docs' pictures from the set into docs/images (the landscape and the phone ones).
# Usage: scripts/screenshots.sh [--docs] [SIZE...]   (default 390x844 720x1280 1280x720 1920x1080)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
docs=0
if [ "${1:-}" = "--docs" ]; then
  docs=1
  shift
fi
sizes=("$@")
if [ "${#sizes[@]}" -eq 0 ]; then sizes=(390x844 720x1280 1280x720 1920x1080); fi
for size in "${sizes[@]}"; do
  if ! [[ "$size" =~ ^[0-9]+x[0-9]+$ ]]; then
    echo "screenshots: \"$size\" is not a size like 1280x720 (usage: scripts/screenshots.sh [--docs] [SIZE...])" >&2
    exit 2
  fi
done
# The docs show the park as a landscape window and as a phone held upright.
docs_landscape=1280x720
docs_phone=390x844
"$root/scripts/setup.sh" release idlepark
game="$root/build/release/app/idlepark"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# [Units: frames at 1/60 s] The first minute; a minute into a session on the whole park.
first_minute=3600
whole_session=3600
# [Units: simulated s] The autopilot opens every pad within the time the economy promises.
whole_park_seconds=3400

"$game" sim --level IdleBase --seconds "$whole_park_seconds" --seed 1 --autopilot --save "$work/whole.db" > /dev/null

# One size: both pictures, one after the other, each on a save of its own.
shoot() {
  local size="$1" out="$root/build/screenshots/$1"
  mkdir -p "$out"
  local wrap=()
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    wrap=(xvfb-run -a -s "-screen 0 ${size}x24")
  fi
  cp "$work/whole.db" "$work/whole-$size.db"
  "${wrap[@]}" "$game" play --level IdleBase --size "$size" --save "$work/first-$size.db" \
    --frames "$first_minute" --screenshot "$out/first-minute.png" --report "$out/first-minute.json" 2> /dev/null
  "${wrap[@]}" "$game" play --level IdleBase --size "$size" --save "$work/whole-$size.db" --autopilot \
    --frames "$whole_session" --screenshot "$out/whole-park.png" --report "$out/whole-park.json" 2> /dev/null
}

# [Limit: <= 4] Sizes shot at once: the machine is shared.
parallel=4
pids=()
for size in "${sizes[@]}"; do
  shoot "$size" &
  pids+=($!)
  if [ "${#pids[@]}" -ge "$parallel" ]; then
    wait "${pids[0]}"
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do wait "$pid"; done

for size in "${sizes[@]}"; do
  for picture in first-minute whole-park; do
    python3 - "$root/build/screenshots/$size/$picture.json" <<'EOF'
import json, sys
path = sys.argv[1]
layout = json.load(open(path))["layout"]
texts = [t for t in layout["texts"] if t["onScreen"]]
low = min(texts, key=lambda t: t["rect"][3])
counter = [t.get("contrast", 0) for t in texts if t["name"] == "MoneyText"]
print("screenshots: %s: sky %.1f %%, %d texts on screen, the smallest %.0f px (\"%s\"), counter contrast %s"
      % (path.rsplit("/", 2)[-2] + "/" + path.rsplit("/", 1)[-1][:-5], 100 * layout["skyShare"], len(texts), low["rect"][3],
         low["text"], "%.1f:1" % counter[0] if counter else "(not on screen)"))
EOF
  done
done

if [ "$docs" -eq 1 ]; then
  for size in "$docs_landscape" "$docs_phone"; do
    if [ ! -f "$root/build/screenshots/$size/first-minute.png" ]; then
      echo "screenshots: --docs needs $size in the set" >&2
      exit 2
    fi
  done
  cp "$root/build/screenshots/$docs_landscape/first-minute.png" "$root/docs/images/first-minute.png"
  cp "$root/build/screenshots/$docs_landscape/whole-park.png" "$root/docs/images/whole-park.png"
  cp "$root/build/screenshots/$docs_phone/first-minute.png" "$root/docs/images/phone-first-minute.png"
  cp "$root/build/screenshots/$docs_phone/whole-park.png" "$root/docs/images/phone-whole-park.png"
  echo "screenshots: copied the docs' pictures into docs/images"
fi
