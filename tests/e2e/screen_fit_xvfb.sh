#!/usr/bin/env bash
# Every window of the program stays within the screen: on a 1280x1024 X screen the main window
# keeps its designed place and size at scale 1; at QT_SCALE_FACTOR=2 the main window (designed
# 1430x776 pixels at 158,222 then), the help dialog and the details window each lie wholly on
# the screen, and the main window still lists, opens help and details from the keyboard.
# Leaves screenshots in the given folder.
#   screen_fit_xvfb.sh PROGRAM SCREENSHOT_DIR
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"

program=$1
screenshots=$2
mkdir -p "$screenshots"

if [[ -z ${INSIDE_XVFB:-} ]]; then
    INSIDE_XVFB=1 exec xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" \
        "$0" "$@"
fi

export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
pid=
trap 'kill "$pid" 2>/dev/null || true' EXIT

# Fails unless the window lies wholly on the 1280x1024 screen (no window manager here, so the
# window is its own frame); prints its geometry.
check_on_screen() {
    eval "$(xdotool getwindowgeometry --shell "$1")"
    ((X >= 0 && Y >= 0 && X + WIDTH <= 1280 && Y + HEIGHT <= 1024)) ||
        fail "$2 is ${WIDTH}x${HEIGHT} at $X,$Y: off the 1280x1024 screen"
    echo "$2: ${WIDTH}x${HEIGHT} at $X,$Y"
}

# Scale 1: the designed place (79,111 px) and size hold where they fit.
QT_SCALE_FACTOR=1 "$program" &
pid=$!
window=$(find_window 'VQ824T - Bit Timing - V2')
eval "$(xdotool getwindowgeometry --shell "$window")"
[[ "$X,$Y ${WIDTH}x$HEIGHT" == "79,111 715x388" ]] ||
    fail "at scale 1 the main window is ${WIDTH}x${HEIGHT} at $X,$Y, not 715x388 at 79,111"
kill "$pid"
wait "$pid" 2>/dev/null || true

QT_SCALE_FACTOR=2 "$program" &
pid=$!
window=$(find_window 'VQ824T - Bit Timing - V2')
check_on_screen "$window" "main window at scale 2"
xdotool windowfocus --sync "$window"
wait_for_focus "$window"
# Calculate, then Info: the focus goes to the controls beyond the right edge, which scroll in.
xdotool key Return Return Return
xdotool key Tab Tab Tab Tab Tab
shoot_settled root "$screenshots/scale2_main_window.png"
xdotool key Return
dialog=$(find_window 'How to use this tool')
check_on_screen "$dialog" "help dialog at scale 2"
shoot_settled root "$screenshots/scale2_help_dialog.png"
wait_for_focus "$dialog"
xdotool key Return
wait_for_close 'How to use this tool'
# Without a window manager the keyboard falls back to the root window when the dialog closes.
xdotool windowfocus --sync "$window"
wait_for_focus "$window"
# A proposal line, from the keyboard: into the list, down a line, Enter.
xdotool key shift+Tab shift+Tab shift+Tab Down Return
details=$(find_window 'Bit timing details')
check_on_screen "$details" "details window at scale 2"
shoot_settled root "$screenshots/scale2_details_window.png"
kill -0 "$pid" 2>/dev/null || fail "program ended"
echo "screenshots in $screenshots"
