#!/usr/bin/env bash
# Runs every fuzz target for a million inputs (or RUNS), at low priority, and prints for each
# the inputs run, the time taken and whether it found a crash. Inputs that crash are kept in
# build-fuzz/crashes/; the inputs found along the way in build-fuzz/fuzz/found/. An input counts
# as hanging after 60 s, so that a busy machine does not pass for a hang.
# Usage: fuzz/run_long.sh [TARGET...]   (default: all)
set -euo pipefail
cd "$(dirname "$0")/.."
bash fuzz/build.sh >/dev/null

runs=${RUNS:-1000000}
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
    nice "build-fuzz/bin/fuzz_$target" -runs="$runs" -timeout=60 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="build-fuzz/crashes/$target-" \
        "$found" "fuzz/corpus/$target" >"$log" 2>&1 || status=$?
    seconds=$(($(date +%s) - start))
    inputs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    if ((status == 0)); then
        verdict="no crash"
    else
        verdict="CRASH (status $status), see $log"
        failed=1
    fi
    printf '%-16s %9s inputs in %5d s, %s\n' "$target" "${inputs:-?}" "$seconds" "$verdict"
done
exit "$failed"
