#!/usr/bin/env bash
# Median start-up of the whole program, process creation to a painted window,
# offscreen, without a data file and with 100, 10,000 and a million positions,
# next to a bare Qt program showing an empty table, and their ratios. Usage:
# bench/app/startup.sh [repetitions] [filter]   (default 21, every case)
# The cases take turns, so a machine that gets busier or quieter in the
# meantime weighs on all alike. Builds startup_bench in ${QUILLBARN_BUILD_DIR:-build} first.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="${QUILLBARN_BUILD_DIR:-$root/build}"
repetitions="${1:-21}"
filter="${2:-.}"
cmake --build "$build" --target startup_bench >/dev/null

"$build/bench/app/startup_bench" --benchmark_repetitions="$repetitions" --benchmark_filter="$filter" \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
awk -F, '
    /_median"/ {
        name = $1; gsub(/"/, "", name); sub(/\/.*/, "", name)
        wall[name] = $3; cpu[name] = $NF
        printf "%-32s median wall %7.1f ms   probe processor time %6.1f ms\n", name, $3, $NF
    }
    function ratio(label, measured, base) {
        if ((measured in wall) && (base in wall))
            printf "ratio %-34s wall %.2f, processor time %.2f\n", label ":", wall[measured] / wall[base], cpu[measured] / cpu[base]
    }
    END {
        ratio("10,000 positions / no data file", "BM_StartUpWith10000Positions", "BM_StartUpWithoutDataFile")
        ratio("no data file / bare Qt table", "BM_StartUpWithoutDataFile", "BM_BareQtTable")
        ratio("100 positions / bare Qt table", "BM_StartUpWith100Positions", "BM_BareQtTable")
        ratio("1,000,000 positions / bare Qt table", "BM_StartUpWith1000000Positions", "BM_BareQtTable")
    }'
