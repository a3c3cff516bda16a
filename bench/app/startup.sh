#!/usr/bin/env bash
# Median start-up of the whole program, process creation to a painted window,
# offscreen, without a data file and with one of 10,000 positions, and their
# ratio. Usage: bench/app/startup.sh [repetitions]   (default 21)
# The two cases take turns, so a machine that gets busier or quieter in the
# meantime weighs on both alike. Builds startup_bench in ${QUILLBARN_BUILD_DIR:-build} first.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="${QUILLBARN_BUILD_DIR:-$root/build}"
repetitions="${1:-21}"
cmake --build "$build" --target startup_bench >/dev/null

"$build/bench/app/startup_bench" --benchmark_repetitions="$repetitions" \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
awk -F, '
    /_median"/ {
        name = $1; gsub(/"/, "", name); sub(/\/.*/, "", name)
        wall[name] = $3; cpu[name] = $NF
        printf "%-30s median wall %7.1f ms   probe processor time %6.1f ms\n", name, $3, $NF
    }
    END {
        base = "BM_StartUpWithoutDataFile"; big = "BM_StartUpWith10000Positions"
        printf "ratio 10,000 positions / no data file: wall %.2f, processor time %.2f\n",
               wall[big] / wall[base], cpu[big] / cpu[base]
    }'
