#!/usr/bin/env bash
# Installs what is missing, builds, and runs the player on its bundled program.
# The window, pages and sound are not built yet; what the player runs so far is a class source
# through `kelvo eval`, on the kernel class library it boots.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
build/kelvo eval Usr/hello/Hello.kelvo
