#!/usr/bin/env bash
# vq824t-btr --batch in its three formats over the same seeded pairs, alternating the formats
# round by round so that all three see the same machine state. Prints each format's median
# wall-clock and processor time, and csv and json as ratios of text (goal: each within 1 s for
# 42,000 pairs, csv and json each at most 2.0 x text). On a busy machine the processor time is
# the steadier figure; the instructions that callgrind counts over the first 2,000 pairs, printed
# last, are steadier still.
#   cli_batch_bench.sh BUILD_DIR [PAIRS [ROUNDS]]
# PAIRS 42000 (the default) reads bench/batch_pairs_42000.txt; another count writes that many
# pairs from the same seed (bench/batch_pairs.awk) into a scratch file first.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "${1:-build}")/bin/vq824t-btr
pairs=${2:-42000}
rounds=${3:-7}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if [[ $pairs == 42000 ]]; then
    input=$here/batch_pairs_42000.txt
else
    input=$scratch/pairs.txt
    awk -v seed=20261215 -v count="$pairs" -f "$here/batch_pairs.awk" >"$input"
fi

formats=(text csv json)
"$program" --batch <"$input" >/dev/null # warm the file cache
declare -A wall cpu
TIMEFORMAT='%R %U %S'
for ((round = 0; round < rounds; round++)); do
    for format in "${formats[@]}"; do
        { time "$program" --batch --format "$format" <"$input" >/dev/null 2>&1 || true; } \
            2>"$scratch/time"
        read -r real user system <"$scratch/time"
        wall[$format]+="$real "
        cpu[$format]+="$(awk -v u="$user" -v s="$system" 'BEGIN {print u + s}') "
    done
done

median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
echo "vq824t-btr --batch, $pairs pairs, median of $rounds rounds (wall clock; processor time):"
for format in "${formats[@]}"; do
    printf '  %-5s %6.2f s; %6.2f s\n' "$format" "$(median "${wall[$format]}")" \
        "$(median "${cpu[$format]}")"
done
for format in csv json; do
    awk -v fw="$(median "${wall[$format]}")" -v tw="$(median "${wall[text]}")" \
        -v fc="$(median "${cpu[$format]}")" -v tc="$(median "${cpu[text]}")" -v name="$format" \
        'BEGIN {printf "ratio %s / text: %.2f; %.2f (goal: at most 2.00)\n", name, fw / tw, fc / tc}'
done

if command -v valgrind >/dev/null; then
    head -n 2000 "$input" >"$scratch/pairs_2000.txt"
    declare -A instructions
    for format in "${formats[@]}"; do
        valgrind --tool=callgrind --callgrind-out-file="$scratch/callgrind.out" "$program" --batch \
            --format "$format" <"$scratch/pairs_2000.txt" >/dev/null 2>"$scratch/callgrind.log" || true
        instructions[$format]=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$scratch/callgrind.log")
    done
    awk -v t="${instructions[text]}" -v c="${instructions[csv]}" -v j="${instructions[json]}" 'BEGIN {
        printf "instructions over the first 2,000 pairs: text %d, csv %d (%.2f x), json %d (%.2f x)\n",
            t, c, c / t, j, j / t
    }'
fi
