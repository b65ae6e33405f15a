#!/usr/bin/env bash
# Runs a command in an X server of its own, which does not reset when its last client leaves.
# Xvfb picks a free display itself (-displayfd), so tests started side by side never race for
# one, and names it only once it takes clients, so the command never meets a display that is
# not up yet. The server ends with the command.
#   in_xvfb.sh SCREEN COMMAND [ARGUMENT...]     SCREEN as WIDTHxHEIGHTxDEPTH, e.g. 1024x768x24
set -euo pipefail

screen=$1
shift
ready=$(mktemp -u /tmp/vq824t-xvfb.XXXXXX)
mkfifo "$ready"
chmod 600 "$ready"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$ready" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -f "$ready"' EXIT
# Read with a bound: a server that fails to start closes the pipe, one that hangs is given up.
if ! read -r -t 30 display <"$ready" || [[ -z $display ]]; then
    echo "in_xvfb.sh: Xvfb did not start" >&2
    exit 1
fi
export DISPLAY=:$display
unset XAUTHORITY
status=0
"$@" || status=$?
exit "$status"
