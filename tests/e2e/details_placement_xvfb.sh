#!/usr/bin/env bash
# The details window opens beside the main window, never over it: on a 1280x1024 X screen with a
# window manager (openbox), which puts frames around the windows, a double click on a list line
# opens the details window, and the two frames (the window plus its _NET_FRAME_EXTENTS) do not
# overlap and lie on the screen. Escape closes it again. Leaves a screenshot in the given folder.
#   details_placement_xvfb.sh PROGRAM SCREENSHOT_DIR
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"

program=$1
screenshots=$2
mkdir -p "$screenshots"

if [[ -z ${INSIDE_XVFB:-} ]]; then
    INSIDE_XVFB=1 exec bash "$(dirname "$0")/in_xvfb.sh" 1280x1024x24 \
        "$0" "$@"
fi

export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
window_manager=
pid=
trap 'kill $pid $window_manager 2>/dev/null || true' EXIT

start_openbox
"$program" &
pid=$!

main=$(find_window 'VQ824T - Bit Timing - V2')
xdotool windowactivate --sync "$main"
wait_for_focus "$main"
xdotool key Return Return Return
# The list is filled once its first line's text darkens the place of the double click.
eval "$(xdotool getwindowgeometry --shell "$main")"
first_line_has_text() {
    import -window root -crop "300x10+$((X + 17))+$((Y + 172))" "$screenshots/first_line.png"
    [[ $(convert "$screenshots/first_line.png" -colorspace Gray -threshold 50% \
        -format '%[fx:mean < 1]' info:) == 1 ]]
}
wait_until 20 first_line_has_text || fail "the list was not filled"
rm -f "$screenshots/first_line.png"

# A double click on the first proposal line (the list's client-area place: 16,168).
xdotool mousemove $((X + 60)) $((Y + 177)) click --repeat 2 --delay 100 1
details=$(find_window 'Bit timing details')
# The window manager has placed the frame once it has set its extents and the frame stays put.
frame=
frame_is_placed() {
    local now
    now=$(frame_of "$details" required) || return 1
    [[ $now == "$frame" ]] && return 0
    frame=$now
    return 1
}
wait_until 20 frame_is_placed || fail "the details window's frame did not settle"

read -r ml mt mr mb <<<"$(frame_of "$main" required)"
read -r dl dt dr db <<<"$(frame_of "$details" required)"
echo "main window frame $ml,$mt..$mr,$mb; details window frame $dl,$dt..$dr,$db"
shoot_settled root "$screenshots/details_placement.png"
((dl > mr || dr < ml || dt > mb || db < mt)) || fail "the details window's frame overlaps the main window's"
((dl >= 0 && dt >= 0 && dr < 1280 && db < 1024)) || fail "the details window's frame is off the screen"

# Escape closes it.
xdotool windowactivate --sync "$details"
wait_for_focus "$details"
xdotool key Escape
wait_for_close 'Bit timing details'
echo "details window beside the main window, closed by Escape; screenshot in $screenshots"
