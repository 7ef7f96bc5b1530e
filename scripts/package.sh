#!/usr/bin/env bash
# Builds the player and makes its Debian package, build/kelvo_1.11_amd64.deb (or in the build
# directory given as the first argument), then lists what it holds and depends on.
# Install it with `sudo apt-get install ./build/kelvo_1.11_amd64.deb` (docs/installing.md).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
scripts/install-deps.sh
scripts/build.sh "$build_dir" --target kelvo_installable
(cd "$build_dir" && cpack --config CPackConfig.cmake -G DEB)
deb=$(ls "$build_dir"/kelvo_*_amd64.deb)
dpkg-deb -I "$deb"
echo "Made $deb"
