#!/usr/bin/env bash
# Every window of the program lies wholly on the screen, its frame included where a window
# manager (openbox) frames it: the main window, the help dialog, the details window and the bus
# window, each opened from the keyboard, on each screen of the table below. On a 1280x1024 X
# screen without a window manager the main window keeps its designed place and size at scale 1;
# at QT_SCALE_FACTOR=2 (designed 1430x776 pixels at 158,222 then) it still lists, opens help and
# details from the keyboard. On a 1280x720 screen the details window beside the main window is
# narrower than it would be and reaches down to the bottom edge, so its frame there must be the one
# openbox gives a window that may be resized, not the main window's. Under openbox a minimised
# help dialog comes back at once with the main window it blocks. Leaves screenshots in the given
# folder.
#   screen_fit_xvfb.sh PROGRAM SCREENSHOT_DIR
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"

program=$1
screenshots=$2
mkdir -p "$screenshots"

# One X server per screen: name, screen size, QT_SCALE_FACTOR, QT_FONT_DPI (- for the
# default), window manager.
if [[ -z ${SCREEN_FIT_CASE:-} ]]; then
    while read -r name size scale dpi manager; do
        echo "== $name: ${size}, scale $scale, font dpi $dpi, window manager $manager"
        SCREEN_FIT_CASE="$name $size $scale $dpi $manager" \
            bash "$(dirname "$0")/in_xvfb.sh" "${size}x24" "$0" "$@"
    done <<'CASES'
designed       1280x1024 1 -   none
scale2         1280x1024 2 -   none
scale2_openbox 1280x1024 2 -   openbox
small_openbox  1366x768  1 -   openbox
hd_openbox     1280x720  1 -   openbox
large_font     1366x768  1 144 openbox
CASES
    exit 0
fi

read -r name size scale dpi manager <<<"$SCREEN_FIT_CASE"
screen_width=${size%x*}
screen_height=${size#*x}
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
export QT_SCALE_FACTOR=$scale
[[ $dpi == - ]] || export QT_FONT_DPI=$dpi
window_manager=
pid=
spy=
trap 'kill $pid $spy $window_manager 2>/dev/null || true' EXIT
[[ $manager == none ]] || start_openbox

frame_on_screen() {
    local left top right bottom
    read -r left top right bottom <<<"$(frame_of "$1" "$2")" || return 1
    [[ -n $bottom ]] && ((left >= 0 && top >= 0 && right < screen_width && bottom < screen_height))
}

# Waits until the window's frame lies wholly on the screen (a window manager frames and places
# a window after it maps); prints where it is.
wait_on_screen() {
    local required=
    [[ $manager == none ]] || required=required
    wait_until 20 frame_on_screen "$1" "$required" ||
        fail "$2 is off the ${size} screen: frame $(frame_of "$1" || true) ($name)"
    echo "$2: frame $(frame_of "$1")"
}

# Gives the window the keyboard: the window manager's way where there is one.
focus() {
    if [[ $manager == none ]]; then
        xdotool windowfocus --sync "$1"
    else
        xdotool windowactivate --sync "$1"
    fi
    wait_for_focus "$1"
}

window_state_log=$(mktemp)
# The window's WM_STATE has changed twice since it was first read (minimised, then back) and is
# Normal. xprop reads the property when told of a change, so a state that lasts only a moment
# may be read as the one after it: the count of changes tells.
came_back() {
    local states
    states=$(grep -o 'window state: [A-Za-z]*' "$window_state_log") || return 1
    (($(wc -l <<<"$states") >= 3)) && [[ $(tail -n 1 <<<"$states") == *Normal ]]
}

"$program" &
pid=$!
main=$(find_window 'VQ824T - Bit Timing - V2')
if [[ $name == designed ]]; then
    eval "$(xdotool getwindowgeometry --shell "$main")"
    [[ "$X,$Y ${WIDTH}x$HEIGHT" == "79,111 715x388" ]] ||
        fail "at scale 1 the main window is ${WIDTH}x${HEIGHT} at $X,$Y, not 715x388 at 79,111"
fi
wait_on_screen "$main" "main window"
focus "$main"
# Calculate, then Info: the focus goes to the controls beyond the right edge, which scroll in.
xdotool key Return Return Return
xdotool key Tab Tab Tab Tab Tab
shoot_settled root "$screenshots/${name}_main_window.png"
xdotool key Return
dialog=$(find_window 'How to use this tool')
wait_on_screen "$dialog" "help dialog"
shoot_settled root "$screenshots/${name}_help_dialog.png"
if [[ $manager != none ]]; then
    xprop -id "$dialog" -spy WM_STATE >"$window_state_log" &
    spy=$!
    wait_until 20 grep -q 'window state: Normal' "$window_state_log" || fail "no WM_STATE on the help dialog"
    xdotool windowminimize "$dialog"
    wait_until 20 came_back || fail "the minimised help dialog did not come back ($(tr '\n' ' ' <"$window_state_log"))"
    kill "$spy"
    spy=
    xdotool search --onlyvisible --name '^VQ824T - Bit Timing - V2$' >/dev/null ||
        fail "the main window did not come back with the help dialog"
    echo "help dialog: minimised, back at once"
fi
focus "$dialog"
xdotool key Return
wait_for_close 'How to use this tool'
# Without a window manager the keyboard falls back to the root window when the dialog closes.
focus "$main"
# A proposal line, from the keyboard: into the list, down a line, Enter.
xdotool key shift+Tab shift+Tab shift+Tab Down Return
details=$(find_window 'Bit timing details')
wait_on_screen "$details" "details window"
shoot_settled root "$screenshots/${name}_details_window.png"
# "Check a bus…", the last control of the details window, from its first.
focus "$details"
xdotool key shift+Tab space
bus=$(find_window 'Bus check')
wait_on_screen "$bus" "bus window"
shoot_settled root "$screenshots/${name}_bus_window.png"
kill -0 "$pid" 2>/dev/null || fail "program ended"
rm -f "$window_state_log"
echo "screenshots in $screenshots"
