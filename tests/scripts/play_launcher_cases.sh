#!/usr/bin/env bash
# scripts/play.sh on a copy of the tree whose set-up and game are stand-ins that note they ran:
# without a display it must stop before building, with one it builds and starts the game.
# Usage: play_launcher_cases.sh PLAY_SH
set -euo pipefail
play_sh="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts" "$work/build/release/app"
cp "$play_sh" "$work/scripts/play.sh"
printf '#!/usr/bin/env bash\necho built >> "%s/ran"\n' "$work" > "$work/scripts/setup.sh"
printf '#!/usr/bin/env bash\necho "played $*" >> "%s/ran"\n' "$work" > "$work/build/release/app/idlepark"
chmod +x "$work/scripts/setup.sh" "$work/build/release/app/idlepark"

fail() { echo "FAIL: $*" >&2; exit 1; }

status=0
err="$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER bash "$work/scripts/play.sh" --level IdleBase 2>&1)" || status=$?
[ "$status" -eq 2 ] || fail "without a display: exit status $status, expected 2"
grep -q "no display" <<<"$err" || fail "without a display it did not say so: $err"
[ ! -e "$work/ran" ] || fail "without a display it still ran: $(cat "$work/ran")"

env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:0 bash "$work/scripts/play.sh" --level IdleBase \
  || fail "with a display: exit status $?"
[ "$(cat "$work/ran")" = $'built\nplayed play --level IdleBase' ] || fail "with a display it ran: $(cat "$work/ran")"
echo "play.sh: ok"
