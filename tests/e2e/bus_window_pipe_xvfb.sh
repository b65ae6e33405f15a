#!/usr/bin/env bash
# Open… of a named pipe in the bus window, in a real X server, through the real file dialog: the
# window is refused the pipe at once with a message and answers every ping meanwhile (it used to
# wait in open() for a writer, answering none).
#   bus_window_pipe_xvfb.sh BUS_WINDOW_SHOW WINDOW_PROBE BUS_FILE SCRATCH_DIR
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"

show=$1
probe=$2
bus_file=$3
scratch=$4

if [[ -z ${INSIDE_XVFB:-} ]]; then
    INSIDE_XVFB=1 exec bash "$(dirname "$0")/in_xvfb.sh" 1280x1024x24 \
        "$0" "$@"
fi

export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
rm -rf "$scratch"
mkdir -p "$scratch"
pipe=$scratch/pipe.toml
mkfifo "$pipe"

show_pid=
cleanup() {
    [[ -n $show_pid ]] && kill "$show_pid" 2>/dev/null
    # Whatever waits on the pipe is let go.
    : <>"$pipe"
}
trap cleanup EXIT

"$show" "$bus_file" &
show_pid=$!
title="Bus check - $(basename "$bus_file")"
window=$(find_window "$title")
xdotool windowfocus --sync "$window"
xdotool key alt+o
dialog=$(find_window 'Open a bus file')
xdotool windowfocus --sync "$dialog"
xdotool type --delay 20 "$pipe"
xdotool key Return

# The refusal's message box has the window's title: two windows of that name once it is there.
# Every ping is answered, each within 2 s, until then (at most 20 s) and after.
answered=0
slowest=0
deadline=$((SECONDS + 20))
while ((SECONDS < deadline)); do
    ms=$("$probe" ping "$window" 2000) || fail "no answer to a ping within 2 s after $answered"
    answered=$((answered + 1))
    ms=${ms%.*}
    ((ms > slowest)) && slowest=$ms
    if (($(xdotool search --onlyvisible --name "^$title\$" | wc -l) >= 2)); then
        break
    fi
done
(($(xdotool search --onlyvisible --name "^$title\$" | wc -l) >= 2)) ||
    fail "no message refused the named pipe"
"$probe" ping "$window" 2000 >/dev/null || fail "no answer to a ping with the message shown"
echo "the named pipe was refused; the window answered $answered pings, the slowest after $slowest ms"
