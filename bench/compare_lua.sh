#!/usr/bin/env bash
# Runs each script benchmark beside its Lua 5.4 twin on this machine and prints a table of
# whole-program wall times (the best of several runs each, the player's boot included) and
# their ratio. The pairs are bench/lua/NAME.kelvo and bench/lua/NAME.lua; both must print
# the same lines, or the pair is reported as a mismatch and the script exits with 1.
#
#   bench/compare_lua.sh [-n RUNS] [-b BUILD_DIR] [-l LUA] [NAME ...]
#
# RUNS defaults to 5, BUILD_DIR to build (the kelvo executable and its kernel are there),
# LUA to lua5.4. Names limit the run to those pairs.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=5
build=build
lua=lua5.4
while getopts "n:b:l:" opt; do
  case $opt in
    n) runs=$OPTARG ;;
    b) build=$OPTARG ;;
    l) lua=$OPTARG ;;
    *) sed -n '2,10p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

kelvo=$build/kelvo
[[ -x $kelvo ]] || { echo "compare_lua: no $kelvo (build first: scripts/build.sh $build)" >&2; exit 2; }
command -v "$lua" > /dev/null || { echo "compare_lua: no $lua" >&2; exit 2; }

names=("$@")
if [[ ${#names[@]} -eq 0 ]]; then
  for f in bench/lua/*.kelvo; do names+=("$(basename "$f" .kelvo)"); done
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# wall_ns OUTFILE CMD... : runs the command once, its output into OUTFILE; prints nanoseconds.
wall_ns() {
  local file=$1 start end
  shift
  start=$(date +%s%N)
  "$@" > "$file" || echo "(exit status $?)" >> "$file"
  end=$(date +%s%N)
  echo $((end - start))
}
seconds() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e9 }'; }

status=0
printf "%-10s %10s %10s %8s\n" "name" "kelvo s" "lua s" "ratio"
for name in "${names[@]}"; do
  script=bench/lua/$name.kelvo
  twin=bench/lua/$name.lua
  if [[ ! -f $script || ! -f $twin ]]; then
    echo "compare_lua: no pair $script / $twin" >&2
    status=1
    continue
  fi
  # The two take turns, so that a change in the machine's load hits both alike; the best
  # run of each counts.
  kb="" lb=""
  for ((i = 0; i < runs; i++)); do
    t=$(wall_ns "$out/k" "$kelvo" eval "$script")
    if [[ -z $kb || $t -lt $kb ]]; then kb=$t; fi
    t=$(wall_ns "$out/l" "$lua" "$twin")
    if [[ -z $lb || $t -lt $lb ]]; then lb=$t; fi
  done
  k=$(seconds "$kb")
  l=$(seconds "$lb")
  if ! cmp -s "$out/k" "$out/l"; then
    printf "%-10s %10s %10s %8s\n" "$name" "$k" "$l" "MISMATCH"
    diff "$out/k" "$out/l" | head -5 >&2 || true
    status=1
    continue
  fi
  printf "%-10s %10s %10s %8s\n" "$name" "$k" "$l" "$(awk -v k="$k" -v l="$l" 'BEGIN { printf "%.2f", k / l }')"
done
exit $status
