#!/usr/bin/env bash
# Compiles large generated programs with the player and their Lua 5.4 twins with `luac -p`
# (lex, parse and code generation, nothing written), and prints the wall times of each, the
# peak memory of the player, and the ratio of the wall times. The programs:
#
#   lines    N lines of `print(1);`                         (N = 40000 x SCALE)
#   methods  N methods `function fI(a) { return a + I; }`   (N = 20000 x SCALE)
#   members  N members assigned in the main code, `mI = I;`  (N = 100000 x SCALE)
#
# Each class extends Object. The player runs `kelvo dump`: it starts (loading its libraries
# and booting the kernel from the class files in Temp), reads, lexes, parses and compiles the
# class and writes its listing. Both programs are also timed on a one-statement source, their
# start-up; the "compile" columns are what the large source takes beyond it, and "compile x"
# their ratio (the player's figure still holds writing the listing). Run it with -s 0.5 (or
# 0.25) as well: when compiling is linear the times halve with SCALE. A block holds at most
# 123456 statements (the language's bound on a repeated group), so SCALE may not exceed 1.2
# for members.
#
#   bench/compile_scale.sh [-n RUNS] [-b BUILD_DIR] [-s SCALE] [-l LUAC] [NAME ...]
#
# RUNS defaults to 3 (the best run counts), BUILD_DIR to build, SCALE (a decimal number) to 1,
# LUAC to luac5.4.
#
# Results (2 shared cores, so wall times swing; best of 5 to 11 runs). Before syntax trees had
# an arena, one heap node each (the processor times of those days):
#
#   name        size  kelvo s    cpu s   peak MB   luac s    cpu s   ratio
#   lines      40000    3.288     0.41     109.6    0.132     0.00   24.84
#   methods    20000    2.643     0.33      83.2    0.556     0.05    4.75
#   members   100000    6.443     0.86     176.7    0.179     0.11   36.00
#
# With the arena and a memo that keeps only matches of 32 steps and more:
#
#   lines      40000    0.273     0.17      83.4    0.011     0.00   25.02
#   methods    20000    0.256     0.18      70.2    0.057     0.02    4.47
#   members   100000    0.934     0.61     145.5    0.145     0.08    6.45
#
# With the direct parser (the shipped grammar parsed by hand, expression levels that hold only
# their operand left out of the tree), tokens in one array, lexing by byte sets, positions
# kept as numbers and the listing written line by line (-n 11; start-up: kelvo 0.014 s,
# luac 0.004 s, most of the player's in loading its libraries):
#
#   name        size  kelvo s  compile   peak MB   luac s  compile   ratio compile x
#   lines      40000    0.044    0.031      33.4    0.011    0.007    4.13      4.50
#   methods    20000    0.081    0.067      53.8    0.032    0.028    2.49      2.36
#   members   100000    0.199    0.186      90.0    0.075    0.072    2.64      2.59
#
# and at half the size (-s 0.5): lines 0.014 s, methods 0.032 s, members 0.084 s to compile.
# Instructions (valgrind) for the 40,000 lines: 375 million for the whole run (boot 30,
# lexing 79, parsing 67, compiling 81, the listing about 80), luac -p 90 million.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=3
build=build
scale=1
luac=luac5.4
while getopts "n:b:s:l:" opt; do
  case $opt in
    n) runs=$OPTARG ;;
    b) build=$OPTARG ;;
    s) scale=$OPTARG ;;
    l) luac=$OPTARG ;;
    *) sed -n '2,22p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

kelvo=$build/kelvo
[[ -x $kelvo ]] || { echo "compile_scale: no $kelvo (build first: scripts/build.sh $build)" >&2; exit 2; }
command -v "$luac" > /dev/null || { echo "compile_scale: no $luac (package lua5.4)" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "compile_scale: no /usr/bin/time (package time)" >&2; exit 2; }

names=("$@")
[[ ${#names[@]} -gt 0 ]] || names=(lines methods members)

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# generate NAME: writes $out/NAME.kelvo and $out/NAME.lua.
generate() {
  local n
  scaled() { awk -v n="$1" -v s="$scale" 'BEGIN { printf "%d", n * s }'; }
  case $1 in
    lines)
      n=$(scaled 40000)
      awk -v n="$n" 'BEGIN { print "extends Object;"; for (i = 0; i < n; i++) print "print(1);" }' > "$out/lines.kelvo"
      awk -v n="$n" 'BEGIN { for (i = 0; i < n; i++) print "print(1)" }' > "$out/lines.lua"
      ;;
    methods)
      n=$(scaled 20000)
      awk -v n="$n" 'BEGIN { print "extends Object;"; for (i = 0; i < n; i++) printf "function f%d(a) { return a + %d; }\n", i, i }' > "$out/methods.kelvo"
      awk -v n="$n" 'BEGIN { for (i = 0; i < n; i++) printf "function f%d(a) return a + %d end\n", i, i }' > "$out/methods.lua"
      ;;
    members)
      n=$(scaled 100000)
      awk -v n="$n" 'BEGIN { print "extends Object;"; for (i = 0; i < n; i++) printf "m%d = %d;\n", i, i }' > "$out/members.kelvo"
      awk -v n="$n" 'BEGIN { for (i = 0; i < n; i++) printf "m%d = %d\n", i, i }' > "$out/members.lua"
      ;;
    *) return 1 ;;
  esac
}

# run CMD... : runs the command once with its output discarded and sets wall (nanoseconds),
# cpu (user + system seconds) and peak (kilobytes); fails when the command does.
run() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f "%U %S %M" -o "$out/time" "$@" > /dev/null || return 1
  end=$(date +%s%N)
  wall=$((end - start))
  read -r user sys peak < <(tail -1 "$out/time")
  cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
}
seconds() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e9 }'; }
smaller() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(b == "" || a < b) }'; }

status=0
# The start-up of each program: a one-statement source. What a large source takes beyond it
# is the compile time (for the player: lexing, parsing, compiling and writing the listing).
printf 'extends Object;\nprint(1);\n' > "$out/startup.kelvo"
printf 'print(1)\n' > "$out/startup.lua"
ks="" ls=""
for ((i = 0; i < runs; i++)); do
  run "$kelvo" dump "$out/startup.kelvo" || { echo "compile_scale: kelvo failed on its start-up" >&2; exit 1; }
  if smaller "$wall" "$ks"; then ks=$wall; fi
  run "$luac" -p "$out/startup.lua" || { echo "compile_scale: $luac failed on its start-up" >&2; exit 1; }
  if smaller "$wall" "$ls"; then ls=$wall; fi
done
echo "start-up: kelvo $(seconds "$ks") s, $luac $(seconds "$ls") s"
printf "%-8s %7s %8s %8s %9s %8s %8s %7s %9s\n" \
  "name" "size" "kelvo s" "compile" "peak MB" "luac s" "compile" "ratio" "compile x"
for name in "${names[@]}"; do
  if ! generate "$name"; then
    echo "compile_scale: no program $name" >&2
    status=1
    continue
  fi
  size=$(($(wc -l < "$out/$name.kelvo") - 1))
  kw="" kp="" lw=""
  # The two take turns, so that a change in the machine's load hits both alike; the best run
  # of each counts (the largest peak).
  for ((i = 0; i < runs; i++)); do
    run "$kelvo" dump "$out/$name.kelvo" || { echo "compile_scale: kelvo failed on $name" >&2; status=1; continue 2; }
    if smaller "$wall" "$kw"; then kw=$wall; fi
    if [[ -z $kp || $peak -gt $kp ]]; then kp=$peak; fi
    run "$luac" -p "$out/$name.lua" || { echo "compile_scale: $luac failed on $name" >&2; status=1; continue 2; }
    if smaller "$wall" "$lw"; then lw=$wall; fi
  done
  kc=$((kw > ks ? kw - ks : 0))
  lc=$((lw > ls ? lw - ls : 1))
  printf "%-8s %7s %8s %8s %9s %8s %8s %7s %9s\n" "$name" "$size" "$(seconds "$kw")" \
    "$(seconds "$kc")" "$(awk -v kb="$kp" 'BEGIN { printf "%.1f", kb / 1024 }')" \
    "$(seconds "$lw")" "$(seconds "$lc")" \
    "$(awk -v k="$kw" -v l="$lw" 'BEGIN { printf "%.2f", k / l }')" \
    "$(awk -v k="$kc" -v l="$lc" 'BEGIN { printf "%.2f", k / l }')"
done
exit $status
