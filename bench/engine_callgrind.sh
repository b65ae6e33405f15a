#!/usr/bin/env bash
# Instructions of a full run with its texts against the bare search arithmetic, counted by
# callgrind (stable where time is not), for the start values and for inputs with long lists.
# Goal: texts within 4x the bare search.
#
#   bash bench/engine_callgrind.sh [BUILD_DIR]     (a build with -DVQ_BENCHMARKS=ON)
set -euo pipefail

build=${1:-build}
program=$build/bin/engine_instructions
runs=1000
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Instructions per run inside the function that repeats the runs.
instructions() { # MODE FUNCTION CPU BAUD
    valgrind --tool=callgrind --callgrind-out-file="$scratch/out" \
        --toggle-collect="$2" "$program" "$1" "$3" "$4" "$runs" >"$scratch/lines" 2>"$scratch/log"
    local total
    total=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$scratch/log")
    echo $((total / runs))
}

printf '%-22s %6s %14s %14s %7s\n' input lines "texts (Ir)" "bare (Ir)" ratio
for pair in "16 500000" "20 400000" "16 50000" "20 50000" "12 10000"; do
    read -r cpu baud <<<"$pair"
    texts=$(instructions texts 'RepeatTexts*' "$cpu" "$baud")
    lines=$(cut -d' ' -f1 "$scratch/lines")
    bare=$(instructions bare 'RepeatBare*' "$cpu" "$baud")
    printf '%-22s %6s %14s %14s %6.2fx\n' "$cpu MHz / $baud Bd" "$lines" "$texts" "$bare" \
        "$(awk -v t="$texts" -v b="$bare" 'BEGIN { print t / b }')"
done
