#!/usr/bin/env bash
# The main window's close ends the program even while a bus window is open: on a 1280x1024 X
# screen with openbox, a double click on a list line opens the details window, "Check a bus…"
# the bus window. Without edits, closing the main window ends the program; with an edit (the
# title then marked "Bus check*"), closing it asks first, Cancel keeps both windows open, and
# once Ctrl+Z has taken the edit back the close ends the program without a question. Leaves a
# screenshot of the question in the given folder.
#   bus_window_lifetime_xvfb.sh PROGRAM SCREENSHOT_DIR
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
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT

openbox --sm-disable &
pids+=($!)
manages_the_screen() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}
wait_until 20 manages_the_screen || fail "openbox did not start"

has_ended() {
    ! kill -0 "$1" 2>/dev/null
}

# Starts the program, lists the setting of 16 MHz and 500 kBd, opens the details window of the
# first line and the bus window from it; sets `program_pid`, `main` and `bus`.
open_bus_window() {
    "$program" &
    program_pid=$!
    pids+=("$program_pid")
    main=$(find_window 'VQ824T - Bit Timing - V2')
    xdotool windowactivate --sync "$main"
    wait_for_focus "$main"
    xdotool key Return Return Return
    eval "$(xdotool getwindowgeometry --shell "$main")"
    first_line_has_text() {
        import -window root -crop "300x10+$((X + 17))+$((Y + 172))" "$screenshots/first_line.png"
        [[ $(convert "$screenshots/first_line.png" -colorspace Gray -threshold 50% \
            -format '%[fx:mean < 1]' info:) == 1 ]]
    }
    wait_until 20 first_line_has_text || fail "the list was not filled"
    rm -f "$screenshots/first_line.png"
    xdotool mousemove $((X + 60)) $((Y + 177)) click --repeat 2 --delay 100 1
    local details
    details=$(find_window 'Bit timing details')
    xdotool windowactivate --sync "$details"
    wait_for_focus "$details"
    # "Check a bus…" is the last control of the details window's Tab order.
    xdotool key shift+Tab space
    bus=$(find_window 'Bus check')
}

# Closes the main window as its close box does.
close_main_window() {
    xdotool windowactivate --sync "$main"
    wait_for_focus "$main"
    xdotool key alt+F4
}

open_bus_window
close_main_window
wait_until 20 has_ended "$program_pid" || fail "the program goes on after its main window closed"
wait "$program_pid" || fail "the program ended with status $?"

open_bus_window
xdotool windowactivate --sync "$bus"
wait_for_focus "$bus"
# The nominal rate box has the focus first: a new rate is an edit.
xdotool key ctrl+a type 250000
xdotool key Return
bus=$(find_window 'Bus check\*')
close_main_window
question=$(find_window 'Bus check')
shoot_settled "$question" "$screenshots/bus_window_unsaved_question.png"
xdotool windowactivate --sync "$question"
wait_for_focus "$question"
xdotool key Escape
wait_for_close 'Bus check'
kill -0 "$program_pid" 2>/dev/null || fail "Cancel ended the program"
xdotool search --onlyvisible --name '^VQ824T - Bit Timing - V2$' >/dev/null ||
    fail "Cancel closed the main window"
xdotool windowactivate --sync "$bus"
wait_for_focus "$bus"
# Out of the rate box (whose text has an undo of its own) to the Open… button, then undo.
xdotool key Tab Tab ctrl+z
bus=$(find_window 'Bus check')
close_main_window
wait_until 20 has_ended "$program_pid" || fail "the program goes on after its edit was undone"
wait "$program_pid" || fail "the program ended with status $?"
echo "the main window's close ended the program; with an edit it asked first"
