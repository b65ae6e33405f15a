#!/usr/bin/env bash
# Cold start to a mapped window, and resident memory at that moment: the program against a bare
# Qt 6 window, in one X server run, alternating them so that all see the same machine state.
# Prints the medians and ratios.
#   startup_bench.sh BUILD_DIR [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-15}
if [[ -z ${INSIDE_XVFB:-} ]]; then
    INSIDE_XVFB=1 exec bash "$(dirname "$0")/../tests/e2e/in_xvfb.sh" 1024x768x24 "$0" "$@"
fi
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
timer=$build/bin/map_timer
"$timer" 2 "$build/bin/bare_qt_window" >/dev/null # warm the file cache for both
"$timer" 2 "$build/bin/vq824t-bit-timing" >/dev/null
bare=() bare_rss=()
labelled=() labelled_rss=()
program=() program_rss=()
for ((i = 0; i < runs; i++)); do
    read -r time rss _ < <("$timer" 1 "$build/bin/bare_qt_window")
    bare+=("$time") bare_rss+=("$rss")
    read -r time rss _ < <("$timer" 1 "$build/bin/bare_qt_window" --label)
    labelled+=("$time") labelled_rss+=("$rss")
    read -r time rss _ < <("$timer" 1 "$build/bin/vq824t-bit-timing")
    program+=("$time") program_rss+=("$rss")
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
bare_median=$(median "${bare[@]}")
labelled_median=$(median "${labelled[@]}")
program_median=$(median "${program[@]}")
bare_rss_median=$(median "${bare_rss[@]}")
labelled_rss_median=$(median "${labelled_rss[@]}")
program_rss_median=$(median "${program_rss[@]}")
echo "bare Qt window:            median ${bare_median} ms, ${bare_rss_median} KiB resident"
echo "bare Qt window with text:  median ${labelled_median} ms, ${labelled_rss_median} KiB resident"
echo "vq824t-bit-timing:         median ${program_median} ms, ${program_rss_median} KiB resident"
awk -v p="$program_median" -v b="$bare_median" -v l="$labelled_median" \
    -v pr="$program_rss_median" -v lr="$labelled_rss_median" 'BEGIN {
    printf "ratio to the bare window: %.2f\n", p / b
    printf "ratio to the window with text: %.2f (goal: at most 1.10)\n", p / l
    printf "resident memory, ratio to the window with text: %.2f (goal: at most 1.10)\n", pr / lr
}'
