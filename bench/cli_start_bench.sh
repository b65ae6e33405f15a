#!/usr/bin/env bash
# vq824t-btr as a process against can-calc-bit-timing (Debian can-utils) asked the same question
# (16 MHz, 500000 Bd), timed with hyperfine -N (no shell in between) in alternating rounds.
# Prints each round's medians and the median of the rounds' ratios (goal: at most 1.00), then
# both programs' instruction counts under callgrind, which a busy machine does not change.
#   cli_start_bench.sh BUILD_DIR [ROUNDS [RUNS]]
# Needs hyperfine, can-utils and valgrind: bash scripts/setup.sh bench
set -euo pipefail
program=$(realpath "${1:-build}")/bin/vq824t-btr
rounds=${2:-5}
runs=${3:-300}
for tool in hyperfine can-calc-bit-timing valgrind; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is missing: bash scripts/setup.sh bench installs it" >&2
        exit 1
    fi
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
peer="can-calc-bit-timing -c 16000000 -b 500000 sja1000"
ratios=()
for ((round = 0; round < rounds; round++)); do
    hyperfine -N --style none --warmup 20 --runs "$runs" --export-csv "$scratch/times.csv" \
        "$peer" "$program 16 500000" >/dev/null 2>&1
    # Columns: command,mean,stddev,median,user,system,min,max (seconds).
    read -r peer_median program_median < <(awk -F, 'NR == 2 {p = $4} NR == 3 {q = $4} END {print p, q}' \
        "$scratch/times.csv")
    ratio=$(awk -v p="$peer_median" -v q="$program_median" 'BEGIN {printf "%.2f", q / p}')
    ratios+=("$ratio")
    awk -v p="$peer_median" -v q="$program_median" -v r="$ratio" 'BEGIN {
        printf "round: can-calc-bit-timing %.2f ms, vq824t-btr %.2f ms, ratio %s\n", p * 1e3, q * 1e3, r
    }'
done
median=$(printf '%s\n' "${ratios[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
echo "vq824t-btr 16 500000 / can-calc-bit-timing: median ratio $median (goal: at most 1.00)"

instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
# shellcheck disable=SC2086 # the peer's command line is split into its words on purpose
peer_instructions=$(instructions $peer)
program_instructions=$(instructions "$program" 16 500000)
awk -v p="$peer_instructions" -v q="$program_instructions" 'BEGIN {
    printf "instructions: can-calc-bit-timing %d, vq824t-btr %d, ratio %.2f\n", p, q, q / p
}'
