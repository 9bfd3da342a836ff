#!/usr/bin/env bash
# Runs the libFuzzer target for SECONDS (default 60) from the seed corpus.
#   fuzz/run.sh [SECONDS] [JOBS]
# Builds build-fuzz with clang if needed. New inputs go to build-fuzz/corpus
# (the seeds in fuzz/corpus stay as they are), findings to
# build-fuzz/findings. Exit status 0 when nothing was found.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${2:-1}
build=${PGMC_FUZZ_BUILD:-build-fuzz}
if [ ! -x "$build/fuzz/pgmc_fuzz" ] || [ -n "${PGMC_FUZZ_REBUILD:-}" ]; then
  cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DPGMC_FUZZ=ON -DPGMC_TESTS=OFF -DPGMC_WERROR=ON >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target pgmc_fuzz >/dev/null
mkdir -p "$build/corpus" "$build/findings"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192
      -dict=fuzz/pascal.dict -artifact_prefix="$build/findings/" -print_final_stats=1
      -print_funcs=0)
if [ "$jobs" -gt 1 ]; then
  args+=(-fork="$jobs" -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0)
fi
"$build/fuzz/pgmc_fuzz" "${args[@]}" "$build/corpus" fuzz/corpus tests/data/foreign
