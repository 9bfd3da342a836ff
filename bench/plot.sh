#!/usr/bin/env bash
# Whole-process time against the size of the source, as one plot: pgmc NAME
# beside `cat NAME.src` (the floor of reading the file) and, where it is
# installed, `fpc -s NAME.src` (another Pascal compiler, told to stop before
# assembling and linking), on the long source of the benchmark (mostly
# comments and empty statements, a statement now and then) at lengths from
# 100 to 200000 lines. Writes into OUTDIR:
#   speed.dat  the figures: lines, bytes and the fastest and the median wall
#              time of each command in milliseconds, headed by the date and
#              the machine
# The plot and the table show the fastest run of each: on a shared host the
# other jobs slow single runs down, and the medians move with them.
#   speed.md   the same as a Markdown table
#   speed.svg  the plot, drawn by gnuplot from speed.dat
#
#   bench/plot.sh [OUTDIR]      (default build-bench/plot; `bench/plot.sh docs`
#                                renews the README's figure)
#   RUNS=50 bench/plot.sh       (runs per timing, default 30)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${PGMC_BENCH_BUILD:-$root/build-bench}
out=${1:-$build/plot}
runs=${RUNS:-30}
sizes=(100 300 1000 3000 10000 30000 100000 200000)

command -v gnuplot >/dev/null || { echo "bench/plot.sh needs gnuplot (Debian: gnuplot-nox)" >&2; exit 1; }
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPGMC_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target pgmc pgmc_bench_gen pgmc_bench_time >/dev/null
mkdir -p "$out"
out=$(cd "$out" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/pgmc_bench_gen" "$work" "${sizes[@]}" >/dev/null
timer=$build/bench/pgmc_bench_time
fpc=$(command -v fpc || true)
cd "$work"

# the fastest and the median of RUNS runs of a command, in milliseconds;
# its exit status must be 0
timing() {
  local min med peak status
  read -r min med peak status < <("$timer" "$@")
  [[ $status == 0 ]] || { echo "bench/plot.sh: ${*:2} ended with status $status" >&2; exit 1; }
  echo "$min $med"
}

date=$(date -u +%Y-%m-%d)
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
compiler=$(cat "$build"/CMakeFiles/*/CMakeCXXCompiler.cmake |
  sed -n 's/^set(CMAKE_CXX_COMPILER_\(ID\|VERSION\) "\(.*\)")$/\2/p' | tr '\n' ' ')
machine="$(nproc) cores${cpu:+ ($cpu)}, $(uname -s), ${compiler}Release build"
fpcName=${fpc:+fpc $(fpc -iV)}
{
  echo "# whole-process wall time, fastest and median of $runs runs, in ms; measured $date"
  echo "# machine: $machine"
  echo "# lines bytes pgmc(fastest median) cat(fastest median)${fpc:+ fpc(fastest median)}"
} >"$work/speed.dat"
for lines in "${sizes[@]}"; do
  name=L$lines
  bytes=$(wc -c <"$name.src")
  pgmc=$(timing -r "$name.pgm" "$runs" "$build/pgmc" "$name")
  cat=$(timing "$runs" cat "$name.src")
  row="$lines $bytes $pgmc $cat"
  if [[ -n $fpc ]]; then
    # fpc writes NAME.o, ppas.sh and a link file beside the source: in a
    # folder of its own
    mkdir -p fpc && cp "$name.src" fpc/
    row+=" $(cd fpc && timing -r "$name.o" -r ppas.sh "$runs" "$fpc" -s "$name.src")"
  fi
  echo "$row" >>"$work/speed.dat"
  echo "$row"
done

# the table of the fastest runs, sizes in KB
awk -v fpc="$fpcName" '
  /^#/ { next }
  !head { printf "| lines | source | pgmc | cat |%s\n|---:|---:|---:|---:|%s\n", fpc ? " " fpc " -s |" : "", fpc ? "---:|" : ""; head = 1 }
  { printf "| %d | %.1f KB | %.2f ms | %.2f ms |", $1, $2 / 1024, $3, $5
    if (NF > 6) printf " %.2f ms |", $7
    printf "\n" }' "$work/speed.dat" >"$work/speed.md"

gnuplot <<PLOT
set terminal svg size 760,480 font "sans,13" background rgb "white"
set output "$work/speed.svg"
set title "Whole-process time against source size ($date)\n{/*0.75 $machine, fastest of $runs runs}"
set logscale xy
set xlabel "source size (KB)"
set ylabel "wall time (ms)"
set grid
set key top left
set format x "%g"
set format y "%g"
plot "$work/speed.dat" using (\$2/1024):3 with linespoints lw 2 pt 7 title "pgmc NAME", \
     "$work/speed.dat" using (\$2/1024):5 with linespoints lw 2 pt 5 title "cat NAME.src"$( [[ -z $fpc ]] || printf ', \\\n     "%s" using ($2/1024):7 with linespoints lw 2 pt 9 title "%s -s NAME.src"' "$work/speed.dat" "$fpcName")
PLOT
cp "$work/speed.dat" "$work/speed.md" "$work/speed.svg" "$out/"
echo "wrote $out/speed.dat, speed.md and speed.svg"
