#!/usr/bin/env bash
# Runs every fuzz target for a million inputs (or RUNS), at low priority, and prints for each
# the inputs run, the time taken, the coverage reached and whether it found a crash. Inputs that
# crash, time out or take too much memory (the per-input limits of fuzz/limits.txt) are kept in
# build-fuzz/crashes/; the inputs found along the way in build-fuzz/fuzz/found/.
# Usage: fuzz/run_long.sh [TARGET...]   (default: all; SECONDS_EACH=N stops each after N s)
set -euo pipefail
cd "$(dirname "$0")/.."
bash fuzz/build.sh >/dev/null

runs=${RUNS:-1000000}
seconds_each=${SECONDS_EACH:-0}
targets=("$@")
if ((${#targets[@]} == 0)); then
    mapfile -t targets < <(ls fuzz/corpus)
fi
mkdir -p build-fuzz/crashes build-fuzz/logs

failed=0
for target in "${targets[@]}"; do
    found=build-fuzz/fuzz/found/$target
    log=build-fuzz/logs/$target.log
    mkdir -p "$found"
    start=$(date +%s)
    status=0
    read -r _ max_len timeout rss_limit < <(grep "^$target " fuzz/limits.txt)
    dictionary=()
    if [[ -f fuzz/$target.dict ]]; then
        dictionary=(-dict="fuzz/$target.dict")
    fi
    nice "build-fuzz/bin/fuzz_$target" -runs="$runs" -max_total_time="$seconds_each" -max_len="$max_len" -timeout="$timeout" \
        -rss_limit_mb="$rss_limit" -print_final_stats=1 "${dictionary[@]}" \
        -artifact_prefix="build-fuzz/crashes/$target-" "$found" "fuzz/corpus/$target" \
        >"$log" 2>&1 || status=$?
    seconds=$(($(date +%s) - start))
    inputs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    coverage=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -n 1)
    if ((status == 0)); then
        verdict="no crash"
    else
        verdict="CRASH (status $status), see $log"
        failed=1
    fi
    printf '%-16s %9s inputs in %5d s, %s, %s\n' "$target" "${inputs:-?}" "$seconds" \
        "${coverage:-cov: ?}" "$verdict"
done
exit "$failed"
