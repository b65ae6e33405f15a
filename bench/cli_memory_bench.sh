#!/usr/bin/env bash
# Peak resident memory of vq824t-btr on the inputs that could once make it grow without bound:
# --batch with a 200 MB line, --batch reading /dev/zero for 10 s, and the largest --clocks run
# the program takes (20 MHz of clocks in steps that give the most choices at the nine standard
# rates, in json), with that run's time. Memory must stay flat with the input (a few MB);
# the --clocks run within 2 s.
#   cli_memory_bench.sh BUILD_DIR
set -euo pipefail
program=$(realpath "${1:-build}")/bin/vq824t-btr

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
head -c 200000000 /dev/zero | tr '\0' '1' >"$scratch/line.txt"
echo >>"$scratch/line.txt"

# peak LABEL COMMAND...: runs COMMAND and prints its peak resident memory and wall-clock time.
peak() {
    local label=$1
    shift
    /usr/bin/time -f '%M %e' -o "$scratch/usage" "$@" >/dev/null 2>"$scratch/err" || true
    # The last line: GNU time puts "Command exited with non-zero status N" before it.
    read -r kilobytes seconds < <(tail -n 1 "$scratch/usage")
    printf '  %-44s %8.1f MB %7.2f s  %s\n' "$label" "$(awk "BEGIN { print $kilobytes / 1024 }")" \
        "$seconds" "$(head -c 60 "$scratch/err" | head -n 1)"
}

# The clocks from 20/N MHz to 20 MHz in steps of 20/N, N as large as the limit allows for 9 rates.
most=$("$program" --help | sed -n 's/^  --clocks    at most \([0-9]*\) choices.*/\1/p')
clocks=$((most / 9))
step=$(awk "BEGIN { printf \"%.12g\", 20 / $clocks }")

peak "--batch, one 200 MB line (csv)" sh -c "'$program' --batch --format csv <'$scratch/line.txt'"
peak "--batch </dev/zero for 10 s (csv)" \
    sh -c "timeout 10 '$program' --batch --format csv </dev/zero; true"
peak "--clocks, $clocks clocks x 9 rates (json)" "$program" --format json --clocks 10k 20k 50k \
    100k 125k 250k 500k 800k 1M --clock-range "$step" 20 "$step"
