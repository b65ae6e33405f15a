#!/usr/bin/env bash
# Starts the program in a real X server, drives the typical use with the keyboard and checks
# the window and its result list; leaves screenshots in the given folder.
#   main_window_xvfb.sh PROGRAM SCREENSHOT_DIR
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"

program=$1
screenshots=$2
mkdir -p "$screenshots"

if [[ -z ${INSIDE_XVFB:-} ]]; then
    INSIDE_XVFB=1 exec xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24" \
        "$0" "$@"
fi

export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
"$program" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

# The window system sees exactly the caption, in the property that window managers and task
# bars read (_NET_WM_NAME) and in the plain one (WM_NAME).
check_title() {
    local property value
    for property in _NET_WM_NAME WM_NAME; do
        value=$(xprop -id "$1" "$property")
        [[ ${value#* = } == "\"$2\"" ]] || fail "window title property: $value, not \"$2\""
    done
}

window=$(find_window 'VQ824T - Bit Timing - V2')

eval "$(xdotool getwindowgeometry --shell "$window")"
[[ $WIDTH == 715 && $HEIGHT == 388 ]] || fail "client area is ${WIDTH}x${HEIGHT}, not 715x388"
check_title "$window" "VQ824T - Bit Timing - V2"

# Dark (text) pixels inside the result list, which lies at 16,168 with 689x210 pixels.
list_text_pixels() {
    import -window root -crop "687x208+$((X + 17))+$((Y + 169))" "$1"
    convert "$1" -colorspace Gray -threshold 50% -format '%[fx:round(w*h*(1-mean))]' info:
}

xdotool windowfocus --sync "$window"
wait_for_focus "$window"
shoot_settled root "$screenshots/main_window_start.png"
[[ $(list_text_pixels "$screenshots/list_before.png") -eq 0 ]] || fail "list not empty at start"

xdotool type --delay 50 "20"
xdotool key Return
xdotool type --delay 50 "1000000"
xdotool key Return
xdotool key Return
lines_ink=0
list_is_filled() {
    lines_ink=$(list_text_pixels "$screenshots/list_after.png")
    ((lines_ink > 1000))
}
wait_until 20 list_is_filled || fail "no proposal lines in the list (dark pixels: $lines_ink)"
shoot_settled root "$screenshots/main_window.png"
kill -0 "$pid" 2>/dev/null || fail "program ended"
# Info opens the help dialog modally; Enter on its focused OK button closes it again.
xdotool key Tab Tab Tab Tab Tab Return
dialog=$(find_window 'How to use this tool')
eval "$(xdotool getwindowgeometry --shell "$dialog")"
[[ $WIDTH == 538 && $HEIGHT == 185 ]] || fail "help dialog is ${WIDTH}x${HEIGHT}, not 538x185"
check_title "$dialog" "How to use this tool"
shoot_settled root "$screenshots/help_dialog.png"
wait_for_focus "$dialog"
xdotool key Return
wait_for_close 'How to use this tool'
kill -0 "$pid" 2>/dev/null || fail "program ended with the dialog"

# A double click on the first proposal line opens the details window; it draws the bit (the
# cells of phase 1 in their blue) and follows a new bus length at once.
colour_pixels() {
    convert "$1" -fuzz 4% -fill black +opaque "$2" -fill white -opaque "$2" -colorspace Gray \
        -format '%[fx:round(w*h*mean)]' info:
}
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + 60)) $((Y + 177)) click --repeat 2 --delay 100 1
details=$(find_window 'Bit timing details')
check_title "$details" "Bit timing details"
shoot_settled "$details" "$screenshots/details_window.png"
phase1_pixels=$(colour_pixels "$screenshots/details_window.png" "#4C8BF5")
((phase1_pixels > 500)) || fail "no phase 1 cells drawn (blue pixels: $phase1_pixels)"
xdotool windowfocus --sync "$details"
wait_for_focus "$details"
xdotool key ctrl+a
xdotool type --delay 50 "20"
shows_new_length() {
    import -window "$details" "$screenshots/details_window_20m.png" &&
        ! same_picture "$screenshots/details_window.png" "$screenshots/details_window_20m.png"
}
wait_until 20 shows_new_length || fail "the details window did not change for a bus of 20 m"
shoot_settled "$details" "$screenshots/details_window_20m.png"

# The next Calculate closes it.
xdotool windowfocus --sync "$window"
wait_for_focus "$window"
xdotool key Tab Return
wait_for_close 'Bit timing details'
kill -0 "$pid" 2>/dev/null || fail "program ended with the details window"

echo "list ink ${lines_ink} pixels; help dialog opened and closed; details window drawn" \
    "(${phase1_pixels} phase 1 pixels) and closed; screenshots in $screenshots"
