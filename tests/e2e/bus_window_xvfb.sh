#!/usr/bin/env bash
# Photographs the bus window in a real X server under the default and a dark palette, with a bus
# of mixed nodes; checks that the window maps at its size and draws its picture.
#   bus_window_xvfb.sh BUS_WINDOW_SHOW BUS_FILE SCREENSHOT_DIR
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"

show=$1
bus_file=$2
screenshots=$3
mkdir -p "$screenshots"

if [[ -z ${INSIDE_XVFB:-} ]]; then
    INSIDE_XVFB=1 exec xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" \
        "$0" "$@"
fi

export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}

for palette in default dark; do
    "$show" "$bus_file" "$palette" &
    pid=$!
    window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Bus check - ' | head -n 1)
    [[ -n $window ]] || fail "bus window not found ($palette palette)"
    picture="$screenshots/bus_window_$palette.png"
    shoot_settled "$window" "$picture"
    kill "$pid"
    wait "$pid" || true
    # The picture's segment colours are there: the phase 1 blue (4C8BF5) covers many pixels.
    blue=$(convert "$picture" -fill black +opaque '#4C8BF5' -fill white -opaque '#4C8BF5' \
        -format '%[fx:round(w*h*mean)]' info:)
    ((blue > 2000)) || fail "the bits are not drawn ($palette palette: $blue phase 1 pixels)"
done
echo "bus window photographed: $screenshots/bus_window_default.png, bus_window_dark.png"
