#!/usr/bin/env bash
# Starts the program in a real X server on a private D-Bus session bus with accessibility on,
# and reads it through AT-SPI as a screen reader does.
#   accessibility_atspi.sh PROGRAM
set -euo pipefail

program=$1
here=$(dirname "$0")

if [[ -z ${INSIDE_XVFB:-} ]]; then
    INSIDE_XVFB=1 exec bash "$(dirname "$0")/in_xvfb.sh" 1024x768x24 \
        dbus-run-session -- "$0" "$@"
fi

export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
"$program" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

# pyatspi is installed for Debian's own Python only, which need not be first on the PATH.
/usr/bin/python3 "$here/accessibility_atspi.py"
