#!/usr/bin/env bash
# Runs the program under a Wayland compositor: weston on its headless back end with a socket of
# its own in a private runtime folder, the program on Qt's wayland platform. Through AT-SPI on a
# private D-Bus session bus, which does not depend on the display, it reads the windows and
# presses Calculate (accessibility_atspi.py); then weston's screenshooter takes a picture of the
# output, which must show the main window.
#   wayland_weston.sh PROGRAM SCREENSHOT_DIR
set -euo pipefail

program=$1
screenshots=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$screenshots"

if [[ -z ${INSIDE_DBUS:-} ]]; then
    INSIDE_DBUS=1 exec dbus-run-session -- "$0" "$@"
fi

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# A Wayland runtime folder must be the user's alone (mode 0700), or clients refuse it.
runtime=$(mktemp -d)
chmod 0700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
socket=vq824t-wayland
unset DISPLAY
weston_pid=
program_pid=
cleanup() {
    for pid in $program_pid $weston_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$runtime"
}
trap cleanup EXIT

# No fades or zooms: the desktop shell fades the whole output in at start and would show every
# pixel darker for a while. --debug lets clients take screenshots of the output.
cat >"$runtime/weston.ini" <<'INI'
[shell]
startup-animation=none
animation=none
close-animation=none
focus-animation=none
INI
weston --config="$runtime/weston.ini" --backend=headless-backend.so --use-pixman \
    --socket="$socket" --idle-time=0 --debug --log="$runtime/weston.log" &
weston_pid=$!
for _ in $(seq 100); do
    [[ -S $runtime/$socket ]] && break
    kill -0 "$weston_pid" 2>/dev/null || break
    sleep 0.1
done
[[ -S $runtime/$socket ]] || fail "weston did not start: $(cat "$runtime/weston.log")"

export WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
"$program" &
program_pid=$!

# pyatspi is installed for Debian's own Python only, which need not be first on the PATH.
/usr/bin/python3 "$here/accessibility_atspi.py"
kill -0 "$program_pid" 2>/dev/null || fail "the program ended"

# The main window with its filled list: about 100,000 pixels of its teal (#00C0C0), within a
# small distance of it so that a compositor's rounding does not matter. The compositor draws in
# its own time, so screenshots are taken until one shows the window, for at most 20 s.
teal_pixels() {
    convert "$1" -fuzz 3% -fill black +opaque '#00C0C0' -fill white -opaque '#00C0C0' \
        -colorspace Gray -format '%[fx:round(w*h*mean)]' info:
}
teal=0
deadline=$((SECONDS + 20))
while :; do
    rm -f "$runtime"/wayland-screenshot*.png
    (cd "$runtime" && weston-screenshooter) || fail "weston-screenshooter failed"
    shot=$(find "$runtime" -maxdepth 1 -name 'wayland-screenshot*.png' | head -n 1)
    [[ -n $shot ]] || fail "no screenshot was written"
    teal=$(teal_pixels "$shot")
    ((teal > 60000 || SECONDS >= deadline)) && break
    sleep 0.2
done
cp "$shot" "$screenshots/wayland_main_window.png"
((teal > 60000)) || fail "the screenshot shows ${teal} teal pixels, not the main window"
echo "Wayland: read and used through AT-SPI; ${teal} teal pixels in" \
    "$screenshots/wayland_main_window.png"
