#!/usr/bin/env bash
# Builds the benchmark preset and runs every benchmark on one core: the line of each benchmark
# goes to stderr as it runs, the summary table (cost per block, frames/s, streams per core at
# 48 kHz, ratios to the plain reference and the peer) to stdout. Arguments go to the benchmark
# binary, e.g.  scripts/bench.sh --benchmark_filter=encode --kernel_level=baseline
# With no arguments the streams-per-machine table follows (unpinned); --streams_per_machine runs
# only that.
# SFR_BENCH_BUILD_DIR picks another build folder than the preset's build/bench.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh bench

build_dir=${SFR_BENCH_BUILD_DIR:-build/bench}
cmake --preset bench -B "$build_dir" >&2
cmake --build "$build_dir" --target soundfield-benchmarks >&2

# N streams on N threads need every core: that run is not pinned.
if [[ " $* " == *" --streams_per_machine "* ]]; then
  exec "$build_dir/bin/soundfield-benchmarks" --benchmark_min_time=0.1 --benchmark_repetitions=3 "$@"
fi

# One core, the last this shell may run on, so the figures are per core and other work on the
# machine competes less.
pin=()
if command -v taskset > /dev/null; then
  allowed=$(taskset -cp $$ | sed 's/.*: //')
  pin=(taskset -c "${allowed##*[,-]}")
fi

# Repetitions in random order: each cost in the table is the least over the repetitions, and
# the kernel, its reference and the peer are measured under the same conditions.
"${pin[@]}" "$build_dir/bin/soundfield-benchmarks" \
  --benchmark_min_time=0.02 --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true "$@"

# With no arguments, the streams per machine follow.
if [ $# -eq 0 ]; then
  "$build_dir/bin/soundfield-benchmarks" --streams_per_machine --benchmark_min_time=0.1 --benchmark_repetitions=3
fi
