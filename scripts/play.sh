#!/usr/bin/env bash
# Installs what is missing, builds, and plays the bundled demo in a window. Without a display
# it plays two seconds headless and writes the last frame to build/demo.png instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
cd build
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ./kelvo Usr/demo/Demo.kelvo
fi
echo "No display: playing the demo headless for 120 frames."
./kelvo --headless --frames 120 --screenshot demo.png Usr/demo/Demo.kelvo
echo "The last frame is in build/demo.png."
