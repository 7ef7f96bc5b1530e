#!/usr/bin/env bash
# Runs each script benchmark beside its Lua 5.4 twin on this machine and prints a table of
# whole-program wall times (the median of several runs each, the player's boot included),
# their ratio, and the geometric mean of the ratios. The pairs are bench/lua/NAME.kelvo and
# bench/lua/NAME.lua; both must print the same lines, or the pair is reported as a mismatch
# and the script exits with 1. A last line compares the start-up of an empty program (the
# median of many runs of each), which the mean leaves out.
#
#   bench/compare_lua.sh [-n RUNS] [-b BUILD_DIR] [-l LUA] [NAME ...]
#
# RUNS defaults to 5, BUILD_DIR to build (the kelvo executable and its kernel are there),
# LUA to lua5.4. Names limit the run to those pairs (and leave out the start-up line).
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
    *) sed -n '2,12p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

kelvo=$build/kelvo
[[ -x $kelvo ]] || { echo "compare_lua: no $kelvo (build first: scripts/build.sh $build)" >&2; exit 2; }
command -v "$lua" > /dev/null || { echo "compare_lua: no $lua" >&2; exit 2; }

names=("$@")
startup=0
if [[ ${#names[@]} -eq 0 ]]; then
  for f in bench/lua/*.kelvo; do names+=("$(basename "$f" .kelvo)"); done
  startup=1
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# wall_us OUTFILE CMD... : runs the command once, its output into OUTFILE; prints the wall
# time in microseconds (bash's own clock: no process is started to read it).
wall_us() {
  local file=$1 start end
  shift
  start=${EPOCHREALTIME/./}
  "$@" > "$file" || echo "(exit status $?)" >> "$file"
  end=${EPOCHREALTIME/./}
  echo $((end - start))
}
median() { printf "%s\n" "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
seconds() { awk -v us="$1" 'BEGIN { printf "%.3f", us / 1e6 }'; }

status=0
logsum=0
pairs=0
printf "%-10s %10s %10s %8s\n" "name" "kelvo s" "lua s" "ratio"
for name in "${names[@]}"; do
  script=bench/lua/$name.kelvo
  twin=bench/lua/$name.lua
  if [[ ! -f $script || ! -f $twin ]]; then
    echo "compare_lua: no pair $script / $twin" >&2
    status=1
    continue
  fi
  # The two take turns, so that a change in the machine's load hits both alike; the median
  # of each counts.
  kt=() lt=()
  for ((i = 0; i < runs; i++)); do
    kt+=("$(wall_us "$out/k" "$kelvo" eval "$script")")
    lt+=("$(wall_us "$out/l" "$lua" "$twin")")
  done
  k=$(median "${kt[@]}")
  l=$(median "${lt[@]}")
  if ! cmp -s "$out/k" "$out/l"; then
    printf "%-10s %10s %10s %8s\n" "$name" "$(seconds "$k")" "$(seconds "$l")" "MISMATCH"
    diff "$out/k" "$out/l" | head -5 >&2 || true
    status=1
    continue
  fi
  ratio=$(awk -v k="$k" -v l="$l" 'BEGIN { printf "%.2f", k / l }')
  logsum=$(awk -v s="$logsum" -v k="$k" -v l="$l" 'BEGIN { print s + log(k / l) }')
  pairs=$((pairs + 1))
  printf "%-10s %10s %10s %8s\n" "$name" "$(seconds "$k")" "$(seconds "$l")" "$ratio"
done
if ((pairs > 0)); then
  printf "%-10s %10s %10s %8s\n" "geomean" "" "" "$(awk -v s="$logsum" -v n="$pairs" 'BEGIN { printf "%.2f", exp(s / n) }')"
fi

if ((startup)); then
  empty=$out/empty.kelvo
  printf 'extends Object;\n' > "$empty"
  kt=() lt=()
  for ((i = 0; i < 10 * runs; i++)); do
    kt+=("$(wall_us "$out/k" "$kelvo" eval "$empty")")
    lt+=("$(wall_us "$out/l" "$lua" -e "")")
  done
  k=$(median "${kt[@]}")
  l=$(median "${lt[@]}")
  printf "%-10s %8.1fms %8.1fms %8s\n" "start-up" "$(awk -v us="$k" 'BEGIN { print us / 1e3 }')" \
    "$(awk -v us="$l" 'BEGIN { print us / 1e3 }')" "$(awk -v k="$k" -v l="$l" 'BEGIN { printf "%.2f", k / l }')"
fi
exit $status
