#!/usr/bin/env bash
# vq824t-btr --batch in its three formats over the same seeded pairs, alternating the formats
# round by round so that all three see the same machine state. Prints each format's median
# wall-clock and processor time, and csv and json as ratios of text (goal: each within 1 s for
# 42,000 pairs, csv and json each at most 2.0 x text). On a busy machine the processor time is
# the steadier figure; the instructions that callgrind counts over the first 2,000 pairs, printed
# last, are steadier still. vq824t-btr is measured as built in BUILD_DIR (dynamically linked, as
# packaged) and, where BUILD_DIR-static/ holds it (bench/run builds it there), linked statically.
#   cli_batch_bench.sh BUILD_DIR [PAIRS [ROUNDS]]
# PAIRS 42000 (the default) reads bench/batch_pairs_42000.txt; another count writes that many
# pairs from the same seed (bench/batch_pairs.awk) into a scratch file first.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-build}")
pairs=${2:-42000}
rounds=${3:-7}
links=(dynamic)
declare -A programs=([dynamic]=$build/bin/vq824t-btr)
if [[ -x $build-static/bin/vq824t-btr ]]; then
    links+=(static)
    programs[static]=$build-static/bin/vq824t-btr
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if [[ $pairs == 42000 ]]; then
    input=$here/batch_pairs_42000.txt
else
    input=$scratch/pairs.txt
    awk -v seed=20261215 -v count="$pairs" -f "$here/batch_pairs.awk" >"$input"
fi

formats=(text csv json)
"${programs[dynamic]}" --batch <"$input" >/dev/null # warm the file cache
declare -A wall cpu
TIMEFORMAT='%R %U %S'
for ((round = 0; round < rounds; round++)); do
    for link in "${links[@]}"; do
        for format in "${formats[@]}"; do
            { time "${programs[$link]}" --batch --format "$format" <"$input" >/dev/null 2>&1 ||
                true; } 2>"$scratch/time"
            read -r real user system <"$scratch/time"
            wall[$link $format]+="$real "
            cpu[$link $format]+="$(awk -v u="$user" -v s="$system" 'BEGIN {print u + s}') "
        done
    done
done

median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
echo "vq824t-btr --batch, $pairs pairs, median of $rounds rounds (wall clock; processor time):"
for link in "${links[@]}"; do
    for format in "${formats[@]}"; do
        printf '  %-7s %-5s %6.2f s; %6.2f s\n' "$link" "$format" \
            "$(median "${wall[$link $format]}")" "$(median "${cpu[$link $format]}")"
    done
done
for link in "${links[@]}"; do
    for format in csv json; do
        awk -v fw="$(median "${wall[$link $format]}")" -v tw="$(median "${wall[$link text]}")" \
            -v fc="$(median "${cpu[$link $format]}")" -v tc="$(median "${cpu[$link text]}")" \
            -v name="$format" -v link="$link" 'BEGIN {
                printf "ratio %s / text (%s): %.2f; %.2f (goal: at most 2.00)\n", name, link,
                    fw / tw, fc / tc
            }'
    done
done
if [[ -n ${programs[static]:-} ]]; then
    for format in "${formats[@]}"; do
        awk -v d="$(median "${cpu[dynamic $format]}")" -v s="$(median "${cpu[static $format]}")" \
            -v name="$format" 'BEGIN {printf "ratio static / dynamic, %s: %.2f (processor time)\n",
                name, s / d}'
    done
fi

if command -v valgrind >/dev/null; then
    head -n 2000 "$input" >"$scratch/pairs_2000.txt"
    declare -A instructions
    for link in "${links[@]}"; do
        for format in "${formats[@]}"; do
            valgrind --tool=callgrind --callgrind-out-file="$scratch/callgrind.out" \
                "${programs[$link]}" --batch --format "$format" <"$scratch/pairs_2000.txt" \
                >/dev/null 2>"$scratch/callgrind.log" || true
            instructions[$format]=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' \
                "$scratch/callgrind.log")
        done
        awk -v t="${instructions[text]}" -v c="${instructions[csv]}" -v j="${instructions[json]}" \
            -v link="$link" 'BEGIN {
            printf "instructions over the first 2,000 pairs (%s): text %d, csv %d (%.2f x), json %d (%.2f x)\n",
                link, t, c, c / t, j, j / t
        }'
    done
fi
