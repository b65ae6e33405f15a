# What the end-to-end scripts share: failing with a message, and waiting for what the X server or
# the program must show, never for a fixed time. Sourced, not run.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# wait_until SECONDS COMMAND [ARGUMENT...]: runs the command every tenth of a second until it
# succeeds; status 1 when it has not within the seconds.
wait_until() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
}

# Waits for the visible window with exactly this caption and prints its id.
find_window() {
    local window
    window=$(timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1) || true
    [[ -n $window ]] || fail "window \"$1\" not found"
    echo "$window"
}

is_focused() {
    [[ $(xdotool getwindowfocus 2>/dev/null) == "$1" ]]
}

# Waits until the window has the keyboard, so that the keys sent next reach it.
wait_for_focus() {
    wait_until 20 is_focused "$1" || fail "window $1 did not take the keyboard focus ($(xdotool getwindowfocus 2>&1) has it)"
}

has_no_visible_window() {
    ! xdotool search --onlyvisible --name "^$1\$" >/dev/null
}

# Waits until no visible window has this caption.
wait_for_close() {
    wait_until 20 has_no_visible_window "$1" || fail "window \"$1\" is still open"
}

same_picture() {
    compare -metric AE "$1" "$2" null: 2>/dev/null
}

# True when FILE, a new screenshot of WINDOW, shows the same as PREVIOUS and is not of one
# colour; else keeps it as PREVIOUS.
_is_settled() {
    import -window "$1" "$2" || return 1
    if [[ -f $3 ]] && same_picture "$2" "$3" &&
        [[ $(convert "$2" -format '%[fx:standard_deviation > 0]' info:) == 1 ]]; then
        return 0
    fi
    mv "$2" "$3"
    return 1
}

# shoot_settled WINDOW FILE: a screenshot of the window (or of "root") once the program has
# painted it: two pictures in a row the same and not of one colour.
shoot_settled() {
    local previous=$2.previous.png
    rm -f "$previous"
    wait_until 20 _is_settled "$1" "$2" "$previous" || fail "window $1 did not settle for a screenshot"
    rm -f "$previous"
}

# Starts openbox on the display and waits until it manages the screen (it has set its
# _NET_SUPPORTING_WM_CHECK); its process id is left in $window_manager.
_manages_the_screen() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}
start_openbox() {
    openbox --sm-disable 2>/dev/null &
    window_manager=$!
    wait_until 20 _manages_the_screen || fail "openbox did not start"
}

# "LEFT TOP RIGHT BOTTOM" of the window's frame on the screen, edges inclusive: the window plus
# its _NET_FRAME_EXTENTS where a window manager has set them; status 1 when "required" is given
# and none are set yet.
#   frame_of WINDOW [required]
frame_of() {
    local info x y width height extents left=0 right=0 top=0 bottom=0
    info=$(xwininfo -id "$1") || return 1
    x=$(awk '/Absolute upper-left X/ {print $NF}' <<<"$info")
    y=$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$info")
    width=$(awk '/Width:/ {print $NF}' <<<"$info")
    height=$(awk '/Height:/ {print $NF}' <<<"$info")
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null) || true
    if [[ $extents == *=* ]]; then
        IFS=', ' read -r left right top bottom <<<"${extents#*= }"
    elif [[ ${2:-} == required ]]; then
        return 1
    fi
    echo "$((x - left)) $((y - top)) $((x + width - 1 + right)) $((y + height - 1 + bottom))"
}
