#!/usr/bin/env bash
# Cold start to a mapped window: the program against a bare Qt 6 window, in one X server run,
# alternating the two so that both see the same machine state. Prints the medians and ratio.
#   startup_bench.sh BUILD_DIR [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-15}
if [[ -z ${INSIDE_XVFB:-} ]]; then
    INSIDE_XVFB=1 exec xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24" "$0" "$@"
fi
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
timer=$build/bin/map_timer
"$timer" 2 "$build/bin/bare_qt_window" >/dev/null # warm the file cache for both
"$timer" 2 "$build/bin/vq824t-bit-timing" >/dev/null
bare=()
labelled=()
program=()
for ((i = 0; i < runs; i++)); do
    bare+=("$("$timer" 1 "$build/bin/bare_qt_window" | cut -d' ' -f1)")
    labelled+=("$("$timer" 1 "$build/bin/bare_qt_window" --label | cut -d' ' -f1)")
    program+=("$("$timer" 1 "$build/bin/vq824t-bit-timing" | cut -d' ' -f1)")
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
bare_median=$(median "${bare[@]}")
labelled_median=$(median "${labelled[@]}")
program_median=$(median "${program[@]}")
echo "bare Qt window:            median ${bare_median} ms"
echo "bare Qt window with text:  median ${labelled_median} ms"
echo "vq824t-bit-timing:         median ${program_median} ms"
awk -v p="$program_median" -v b="$bare_median" -v l="$labelled_median" 'BEGIN {
    printf "ratio to the bare window: %.2f (goal: at most 1.20)\n", p / b
    printf "ratio to the window with text: %.2f\n", p / l
}'
