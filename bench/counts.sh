#!/usr/bin/env bash
# The instructions `pgmc --batch NAME` executes for each of the benchmark's
# programs (BIGCODE, LONGSRC, PROCS, NAMES and examples/DEMO), beside the
# counts kept in bench/baseline.txt and the change from them in per cent.
# Counted by callgrind, exactly and alike from run to run on a shared host
# where times are not; without valgrind by `perf stat` (user-space
# instructions), where the processor's counter can be read: those counts
# are not callgrind's, so they are shown without the change. The figures
# never make the script fail: a rise is for a reviewer to see.
#
#   bench/counts.sh             builds build-bench (Release) and counts
#   bench/counts.sh --update    counts, and writes the counts as the baseline
#   PGMC_BENCH_BUILD=dir bench/counts.sh
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${PGMC_BENCH_BUILD:-$root/build-bench}
baseline=$root/bench/baseline.txt
update=${1:-}
programs=(BIGCODE LONGSRC PROCS NAMES DEMO)

if command -v valgrind >/dev/null; then
  tool=callgrind
elif perf stat -x, -e instructions:u true 2>&1 >/dev/null | grep -q '^[0-9]'; then
  tool=perf
else
  echo "bench/counts.sh: no valgrind, and perf cannot count instructions here: no counts" >&2
  exit 0
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPGMC_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target pgmc pgmc_bench_gen >/dev/null
build=$(cd "$build" && pwd)   # the runs below are made in a folder of their own

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/pgmc_bench_gen" "$work" >/dev/null
cp "$root/examples/DEMO.src" "$work/"
cd "$work"

# instructions of one run, in an empty environment (the start-up's work
# grows with it); the program must compile cleanly
count() {
  local n
  if [[ $tool == callgrind ]]; then
    n=$(env -i PATH="$PATH" valgrind --tool=callgrind --callgrind-out-file=/dev/null "$build/pgmc" --batch "$1" 2>&1 >/dev/null |
        sed -n 's/^==[0-9]*== Collected : //p')
  else
    n=$(env -i PATH="$PATH" perf stat -x, -e instructions:u "$build/pgmc" --batch "$1" 2>&1 >/dev/null | sed -n 's/^\([0-9]*\),.*instructions.*/\1/p')
  fi
  [[ -n $n ]] || { echo "bench/counts.sh: no count for $1" >&2; exit 1; }
  echo "$n"
}

declare -A base
if [[ -f $baseline && $tool == callgrind ]]; then
  while read -r name n; do base[$name]=$n; done < <(grep -v '^#' "$baseline")
fi

echo "== instructions executed by pgmc --batch NAME ($tool), against bench/baseline.txt"
printf '%-8s %14s %14s %8s\n' program instructions baseline change
rows=()
for name in "${programs[@]}"; do
  n=$(count "$name")
  rows+=("$name $n")
  b=${base[$name]:-}
  if [[ -n $b ]]; then
    awk -v p="$name" -v n="$n" -v b="$b" 'BEGIN { printf "%-8s %14d %14d %+7.2f%%\n", p, n, b, (n - b) * 100 / b }'
  else
    printf '%-8s %14d %14s %8s\n' "$name" "$n" - -
  fi
done

if [[ $update == --update ]]; then
  [[ $tool == callgrind ]] || { echo "bench/counts.sh: the baseline holds callgrind's counts" >&2; exit 1; }
  compiler=$(sed -n 's/^set(CMAKE_CXX_COMPILER_\(ID\|VERSION\) "\(.*\)")$/\2/p' \
    "$build"/CMakeFiles/*/CMakeCXXCompiler.cmake | tr '\n' ' ')
  {
    echo "# instructions executed by pgmc --batch NAME, counted by callgrind: ${compiler}Release build,"
    echo "# static-pie; written by bench/counts.sh --update on $(date -u +%Y-%m-%d)"
    printf '%s\n' "${rows[@]}"
  } >"$baseline"
  echo "wrote $baseline"
fi
