#!/usr/bin/env bash
# Builds the speed benchmark (Release) and runs its three parts:
#   1. the in-process Google Benchmark (source bytes and lines per second);
#   2. the whole pgmc process on each program, beside the floor of reading
#      the same file with cat, with wall time and peak memory as ratios;
#   3. bench/plot.sh, the plot of whole-process time against source size
#      for pgmc, cat and fpc -s (when gnuplot is installed);
# and before the plot, bench/counts.sh: the instructions of each program
# against bench/baseline.txt (when valgrind is installed).
# The programs: (a) BIGCODE, code close to the 60000-byte buffer with 640
# names; (b) LONGSRC, 200000 lines of mostly comments and empty statements;
# (c) LONGSRC with a listing; (d) PROCS, many procedures of short statements
# filling the code buffer. Then the dialogue on a terminal: LONGSRC and a
# program of 4 million lines with pgmc's console on a pseudo-terminal,
# against its standard output on /dev/null.
#
#   bench/run.sh            RUNS=50 bench/run.sh        (runs per timing)
#   PGMC_BENCH_BUILD=dir bench/run.sh                   (build directory)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${PGMC_BENCH_BUILD:-$root/build-bench}
runs=${RUNS:-30}

if [ ! -x /usr/bin/time ]; then
    echo "bench/run.sh needs /usr/bin/time (Debian: apt-get install time)" >&2
    exit 1
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPGMC_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target pgmc pgmc_bench pgmc_bench_gen pgmc_bench_time >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/pgmc_bench_gen" "$work"

echo
echo "== in process (runCompiler, console captured, files in memory)"
"$build/bench/pgmc_bench" --benchmark_repetitions=5 --benchmark_display_aggregates_only=true \
    --benchmark_counters_tabular=true 2>&1 | grep -v -e '_mean' -e '_stddev' -e '_cv' -e 'WARNING'

pgmc=$build/pgmc
timer=$build/bench/pgmc_bench_time
cd "$work"

# peak resident set size in kilobytes, as /usr/bin/time -v reports it
peak() { /usr/bin/time -v "$@" </dev/null 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p'; }

echo
echo "== whole process: median wall time of $runs runs (min in brackets), peak memory"
echo "   pgmc: each run writes NAME.pgm (and NAME.lst) afresh; rewriting: over the files of"
echo "   the run before, which the file system must first empty"
printf '%-18s %7s %16s %16s %6s %16s %6s %8s %8s %6s\n' program "src KB" "cat ms" "pgmc ms" ratio \
    "rewriting ms" ratio "cat KB" "pgmc KB" ratio
for case_ in "a BIGCODE" "b LONGSRC" "c LONGSRC LIST" "d PROCS"; do
    set -- $case_
    label=$1 name=$2 list=${3:-}
    fresh=(-r "$name.pgm" -r "$name.lst")
    # the program must compile without a single error: each error pause
    # reads the end of standard input, which ends the run with status 1
    read -r pmin pmed _ pstatus < <("$timer" "${fresh[@]}" "$runs" "$pgmc" "$name" $list)
    if [ "$pstatus" != 0 ]; then
        echo "($label) $name did not compile cleanly (exit status $pstatus)" >&2
        exit 1
    fi
    read -r rmin rmed _ _ < <("$timer" "$runs" "$pgmc" "$name" $list)
    read -r cmin cmed _ _ < <("$timer" "$runs" cat "$name.src")
    rm -f "$name.pgm" "$name.lst"
    ppeak=$(peak "$pgmc" "$name" $list)
    cpeak=$(peak cat "$name.src")
    size=$(( $(wc -c <"$name.src") / 1024 ))
    awk -v l="($label) $name${list:+ $list}" -v s="$size" -v cmin="$cmin" -v cmed="$cmed" \
        -v pmin="$pmin" -v pmed="$pmed" -v rmin="$rmin" -v rmed="$rmed" -v cp="$cpeak" \
        -v pp="$ppeak" 'BEGIN {
        printf "%-18s %7d %7.2f [%5.2f] %7.2f [%5.2f] %5.2fx %7.2f [%5.2f] %5.2fx %8d %8d %5.2fx\n",
               l, s, cmed, cmin, pmed, pmin, pmed / cmed, rmed, rmin, rmed / cmed, cp, pp, pp / cp }'
done

echo
echo "== the dialogue on a terminal: median wall time of $runs runs (min in brackets), with the"
echo "   console on a pseudo-terminal (progress dots shown as they gather), against standard"
echo "   output on /dev/null"
awk 'BEGIN { print "PROGRAM P;"; for (i = 0; i < 3999998; i++) print "{ }"; print "BEGIN END." }' \
    >LINES4M.src
printf '%-18s %9s %16s %16s %6s\n' program lines "/dev/null ms" "terminal ms" ratio
for name in LONGSRC LINES4M; do
    read -r fmin fmed _ fstatus < <("$timer" -r "$name.pgm" "$runs" "$pgmc" "$name")
    read -r tmin tmed _ tstatus < <("$timer" -t -r "$name.pgm" "$runs" "$pgmc" "$name")
    if [ "$fstatus" != 0 ] || [ "$tstatus" != 0 ]; then
        echo "$name did not compile cleanly (exit status $fstatus, $tstatus on a terminal)" >&2
        exit 1
    fi
    awk -v l="$name" -v n="$(wc -l <"$name.src")" -v fmin="$fmin" -v fmed="$fmed" -v tmin="$tmin" \
        -v tmed="$tmed" 'BEGIN {
        printf "%-18s %9d %7.2f [%6.2f] %7.2f [%6.2f] %5.2fx\n", l, n, fmed, fmin, tmed, tmin, tmed / fmed }'
done

# the instructions executed, against bench/baseline.txt
echo
PGMC_BENCH_BUILD=$build "$root/bench/counts.sh"

# 3. the plot of whole-process time against source size (bench/plot.sh)
echo
if command -v gnuplot >/dev/null; then
    echo "== whole-process time against source size: pgmc, cat and fpc -s where installed"
    RUNS=$runs PGMC_BENCH_BUILD=$build "$root/bench/plot.sh"
else
    echo "== no gnuplot (Debian: gnuplot-nox): the plot of time against source size is left out"
fi
