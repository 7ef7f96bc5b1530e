#!/usr/bin/env bash
# Installs what is missing, builds, and plays the bundled game, Star Kelvo, in a window.
# Without a display it plays its title and the start of a game headless and writes the last
# frame to build/game.png instead.
#
# Only what playing needs is built: the player with its program directory, the tools that
# make the game's data, and that data (pictures, songs, sound effects). The tests, benchmarks
# and fuzz targets are built by scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build --target kelvo kelvo_game_assets
cd build
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ./kelvo
fi
echo "No display: playing the game headless for 300 frames (Enter on the title, then fire)."
input=$(mktemp)
trap 'rm -f "$input"' EXIT
printf '30 key down 13\n33 key up 13\n60 key down 90\n' > "$input"
./kelvo --headless --frames 300 --input "$input" --screenshot game.png
echo "The last frame is in build/game.png."
