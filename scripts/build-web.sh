#!/usr/bin/env bash
# Builds the web player (kelvo.js, kelvo.wasm and its page) with Debian's emscripten into
# build-web/, and puts it beside the native player in build/web/, where `kelvo export-web`
# takes it from. Installs emscripten, and Chromium for the web player's end-to-end test, first
# when they are missing (apt-get, as root or with sudo).
set -euo pipefail
cd "$(dirname "$0")/.."
missing=()
command -v emcmake >/dev/null 2>&1 || missing+=(emscripten)
command -v chromium >/dev/null 2>&1 || missing+=(chromium)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi
# Debian's emscripten runs its JavaScript tools with node and finds their modules (acorn) in
# Debian's node folder, which a node installed from elsewhere does not search by itself.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
launcher=()
command -v ccache >/dev/null 2>&1 &&
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
emcmake cmake -S . -B build-web -DKELVO_WEB=ON -DCMAKE_BUILD_TYPE=Release "${launcher[@]}"
cmake --build build-web -j"${JOBS:-2}"
mkdir -p build/web
cp build-web/web/kelvo.js build-web/web/kelvo.wasm build-web/web/index.html build/web/
echo "The web player is in build/web/ (kelvo export-web uses it)."
