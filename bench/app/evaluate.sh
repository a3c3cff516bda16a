#!/usr/bin/env bash
# Median time of quillbarn --evaluate on a million typical positions, process
# start to exit, next to the floor program of evaluate_bench (the same work
# plainly with the standard library), their ratio and the program's peak
# memory against its budget. Usage: bench/app/evaluate.sh [repetitions]
# (default 11). The two take turns, so a machine that gets busier or quieter
# in the meantime weighs on both alike. Builds evaluate_bench and quillbarn
# in ${QUILLBARN_BUILD_DIR:-build} first.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="${QUILLBARN_BUILD_DIR:-$root/build}"
repetitions="${1:-11}"
cmake --build "$build" --target evaluate_bench quillbarn >/dev/null

"$build/bench/app/evaluate_bench" --benchmark_repetitions="$repetitions" \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true --benchmark_format=csv |
awk -F, '
    NR == 1 { for (i = 1; i <= NF; ++i) column[$i] = i }
    /_median"/ {
        name = $1; gsub(/"/, "", name); sub(/\/.*/, "", name)
        wall[name] = $3; cpu[name] = $column["\"cpu_ms\""]
        printf "%-12s median %7.1f ms, processor time %7.1f ms   peak RSS %6.1f MB (budget %.1f MB for a %.1f MB file)\n",
               name, $3, cpu[name], $column["\"peak_rss_MB\""], $column["\"budget_MB\""], $column["\"file_MB\""]
    }
    END {
        printf "ratio --evaluate / floor: wall %.2f, processor time %.2f\n", wall["BM_Evaluate"] / wall["BM_Floor"],
               cpu["BM_Evaluate"] / cpu["BM_Floor"]
    }'
