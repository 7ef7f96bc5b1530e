#!/usr/bin/env bash
# Configures and builds into build/ (or the directory given as the first argument); further
# arguments are passed to CMake's configure step, e.g. -DKELVO_SANITIZE=ON, up to a
# --target, whose names limit the build to those targets (everything without one).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
shift || true
configure=()
while [[ $# -gt 0 && $1 != --target ]]; do
  configure+=("$1")
  shift
done
cmake -S . -B "$build_dir" "${configure[@]}"
cmake --build "$build_dir" -j "$(nproc)" "$@"
