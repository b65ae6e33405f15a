#!/usr/bin/env bash
# vq824t-btr as a process against can-calc-bit-timing (Debian can-utils) asked the same question
# (16 MHz, 500000 Bd), timed with hyperfine -N (no shell in between) in alternating rounds.
# Prints each round's medians and the median of the rounds' ratios (goal: at most 1.00), then
# the programs' instruction counts under callgrind, which a busy machine does not change.
# vq824t-btr is measured as built in BUILD_DIR (dynamically linked, as packaged) and, where
# BUILD_DIR-static/ holds it (bench/run builds it there), linked statically.
#   cli_start_bench.sh BUILD_DIR [ROUNDS [RUNS]]
# Needs hyperfine, can-utils and valgrind: bash scripts/setup.sh bench
set -euo pipefail
build=$(realpath "${1:-build}")
rounds=${2:-5}
runs=${3:-300}
links=(dynamic)
declare -A programs=([dynamic]=$build/bin/vq824t-btr)
if [[ -x $build-static/bin/vq824t-btr ]]; then
    links+=(static)
    programs[static]=$build-static/bin/vq824t-btr
fi
for tool in hyperfine can-calc-bit-timing valgrind; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is missing: bash scripts/setup.sh bench installs it" >&2
        exit 1
    fi
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
peer="can-calc-bit-timing -c 16000000 -b 500000 sja1000"
commands=("$peer")
for link in "${links[@]}"; do
    commands+=("${programs[$link]} 16 500000")
done
declare -A ratios
for ((round = 0; round < rounds; round++)); do
    hyperfine -N --style none --warmup 20 --runs "$runs" --export-csv "$scratch/times.csv" \
        "${commands[@]}" >/dev/null 2>&1
    # Columns: command,mean,stddev,median,user,system,min,max (seconds); the peer first.
    mapfile -t medians < <(awk -F, 'NR > 1 {print $4}' "$scratch/times.csv")
    line=$(awk -v p="${medians[0]}" 'BEGIN {printf "round: can-calc-bit-timing %.2f ms", p * 1e3}')
    for index in "${!links[@]}"; do
        link=${links[index]}
        ratio=$(awk -v p="${medians[0]}" -v q="${medians[index + 1]}" 'BEGIN {printf "%.2f", q / p}')
        ratios[$link]+="$ratio "
        line+=$(awk -v q="${medians[index + 1]}" -v r="$ratio" -v link="$link" \
            'BEGIN {printf ", vq824t-btr %s %.2f ms (ratio %s)", link, q * 1e3, r}')
    done
    echo "$line"
done
for link in "${links[@]}"; do
    median=$(tr ' ' '\n' <<<"${ratios[$link]}" | grep . | sort -g |
        awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
    echo "vq824t-btr ($link) 16 500000 / can-calc-bit-timing: median ratio $median (goal: at most 1.00)"
done

instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
# shellcheck disable=SC2086 # the peer's command line is split into its words on purpose
peer_instructions=$(instructions $peer)
for link in "${links[@]}"; do
    program_instructions=$(instructions "${programs[$link]}" 16 500000)
    awk -v p="$peer_instructions" -v q="$program_instructions" -v link="$link" 'BEGIN {
        printf "instructions: can-calc-bit-timing %d, vq824t-btr (%s) %d, ratio %.2f\n", p, link, q, q / p
    }'
done
