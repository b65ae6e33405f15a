#!/usr/bin/env bash
# Printing through a real CUPS server, started here on a private socket and stopped at the end.
# Its queue prints into a cups-pdf instance of its own (its own configuration file and output
# folder), so the machine's cups-pdf set-up is neither read nor changed. A second queue's
# backend fails every job. Each case puts the queue or the server into a state and runs test
# functions of PRINT_TEST in a fresh process:
#   printing works:     both windows print without a message, the second print waiting for the
#                       first; two PDF pages with ink arrive
#   queue rejecting:    the refused job is reported with the queue's own reason and nothing is
#                       queued; the PDF file offered instead holds the page that printing makes
#   queue stopped:      the job is held in the queue, with a notice and no fault
#   job aborted:        the failing queue's backend fails: the aborted job is reported
#   server stopped:     SIGSTOP during a print, in Xvfb: the window answers every _NET_WM_PING
#                       meanwhile and the user is told when the wait's bound has passed; once
#                       more, where Cancel ends the print at once without a message
#   upload broken off:  a relay kills the server in the middle of the page: reported, and after
#                       the server restarts no job of it is pending, held or processing
#   server goes away:   between two prints of one run; the second print is reported
#   no server:          the print is reported
# The waits on the print service are shortened to WAIT_SECONDS through the environment.
#   print_cups.sh PRINT_TEST WINDOW_PROBE OUTPUT_DIR
set -euo pipefail

if [[ -z ${INSIDE_XVFB:-} ]]; then
    INSIDE_XVFB=1 exec bash "$(dirname "$0")/in_xvfb.sh" 1024x768x24 \
        "$0" "$@"
fi

print_test=$1
window_probe=$2
output=$3
mkdir -p "$output"
rm -f "$output"/printed_*.pdf "$output"/printed_*.png "$output"/saved_*

fail() {
    echo "FAIL: $*" >&2
    [[ -n ${server_root:-} && -f $server_root/log/error_log ]] && tail -n 20 "$server_root/log/error_log" >&2
    exit 1
}

if [[ $(id -u) -ne 0 ]]; then
    echo "SKIP: the cups-pdf backend runs only under a CUPS server started as root"
    exit 77
fi
command -v cupsd >/dev/null || fail "cupsd is not installed"
[[ -x /usr/lib/cups/backend/cups-pdf ]] || fail "the cups-pdf backend is not installed"

server_root=$(mktemp -d /tmp/vq824t-cups.XXXXXX)
instance=vq824t-test-$$
instance_conf=/etc/cups/cups-pdf-$instance.conf
cupsd_pid=
stop_server() {
    if [[ -n $cupsd_pid ]]; then
        kill "$cupsd_pid" 2>/dev/null || true
        wait "$cupsd_pid" 2>/dev/null || true
        cupsd_pid=
    fi
}
trap 'stop_server; rm -rf "$server_root" "$instance_conf"' EXIT

chmod 755 "$server_root"
mkdir -p "$server_root"/{spool,cache,state,log,ppd,tmp,pdf,pdf-spool,bin/backend}
# The server's programs are the system's, with one backend more that fails every job.
for part in /usr/lib/cups/*; do
    [[ $(basename "$part") == backend ]] || ln -s "$part" "$server_root/bin/"
done
ln -s /usr/lib/cups/backend/cups-pdf "$server_root/bin/backend/"
cat >"$server_root/bin/backend/vq824t-failing" <<'BACKEND'
#!/bin/sh
if [ $# -eq 0 ]; then
    echo 'direct vq824t-failing "Unknown" "A printer that fails every job"'
    exit 0
fi
echo "ERROR: this test printer fails every job" >&2
exit 1
BACKEND
chmod 755 "$server_root/bin/backend/vq824t-failing"
chmod 1777 "$server_root/tmp"
cat >"$server_root/cupsd.conf" <<CONF
Listen $server_root/cups.sock
LogLevel info
ErrorPolicy abort-job
# Queues and jobs are written at once, so that a server killed in the upload case restarts with
# the queues as they were.
DirtyCleanInterval 0
Browsing No
WebInterface No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cat >"$server_root/cups-files.conf" <<CONF
ServerRoot $server_root
ServerBin $server_root/bin
RequestRoot $server_root/spool
CacheDir $server_root/cache
StateDir $server_root/state
TempDir $server_root/tmp
AccessLog $server_root/log/access_log
ErrorLog $server_root/log/error_log
PageLog $server_root/log/page_log
CONF
# The device URI cups-pdf:/NAME makes the backend read /etc/cups/cups-pdf-NAME.conf. Label 2
# puts the job number into each file name.
cat >"$instance_conf" <<CONF
Out $server_root/pdf
AnonDirName $server_root/pdf
Spool $server_root/pdf-spool
Log $server_root/log
Grp root
Label 2
CONF

server_socket=$server_root/cups.sock
export CUPS_SERVER=$server_socket
export QT_QPA_PLATFORM=offscreen
wait_seconds=3
export VQ_PRINT_WAIT_SECONDS=$wait_seconds
# CUPS words its reasons in the language of the client's locale; the test reads them in English.
export LC_ALL=C.UTF-8

start_server() {
    cupsd -f -c "$server_root/cupsd.conf" -s "$server_root/cups-files.conf" &
    cupsd_pid=$!
    for _ in $(seq 100); do
        lpstat -r >/dev/null 2>&1 && return
        sleep 0.1
    done
    fail "cupsd did not start"
}

jobs_in() { lpstat -W "$1" -o "$queue" 2>/dev/null | wc -l; }

wait_until_printed() {
    for _ in $(seq 300); do
        [[ -z $(lpstat -o "$queue" 2>/dev/null) ]] && return
        sleep 0.1
    done
    fail "jobs still waiting: $(lpstat -o "$queue")"
}

# Dark pixels of a page rendered at 50 dots per inch.
ink_of() {
    convert "$1" -colorspace Gray -threshold 50% -format '%[fx:round(w*h*(1-mean))]' info:
}

start_server
queue=VQ824T-test-PDF
lpadmin -p "$queue" -v "cups-pdf:/$instance" -P /usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd -E
failing_queue=VQ824T-test-failing
lpadmin -p "$failing_queue" -v vq824t-failing:/ -E 2>/dev/null
lpadmin -d "$queue"

echo "== printing works"
"$print_test" theWindowsOpenWithoutLoadingCups bothWindowsPrintWithoutAMessage ||
    fail "printing both windows"
wait_until_printed
(($(jobs_in completed) == 2)) || fail "expected 2 completed jobs, found $(jobs_in completed)"
# The main window is job 1, the help dialog job 2; Label 2 puts the job number into the name.
for page in 1 2; do
    mapfile -t pdfs < <(find "$server_root/pdf" -name "*job_$page.pdf")
    ((${#pdfs[@]} == 1)) || fail "expected 1 PDF file of job $page, found ${#pdfs[@]}"
    mv "${pdfs[0]}" "$output/printed_$page.pdf"
    pdftoppm -r 50 -png -singlefile "$output/printed_$page.pdf" "$output/printed_$page"
    ink=$(ink_of "$output/printed_$page.png")
    ((ink > 500)) || fail "printed page $page shows no window (dark pixels: $ink)"
done

echo "== queue rejecting"
reject_reason="Out of paper in tray 2 (test)"
cupsreject -r "$reject_reason" "$queue"
SAVED_PDF=$output/saved_refused.pdf REJECT_REASON=$reject_reason \
    "$print_test" aRefusedJobIsReportedAndItsPageCanBeSaved || fail "reporting a refused job"
[[ -z $(lpstat -o "$queue") ]] || fail "a refused job is queued: $(lpstat -o "$queue")"
(($(jobs_in all) == 2)) || fail "a refused job reached the queue"
# The offered file holds the page that printing makes: the main window, printed first above.
pdftoppm -r 50 -png -singlefile "$output/saved_refused.pdf" "$output/saved_refused"
difference=$(compare -metric AE -fuzz 25% "$output/printed_1.png" "$output/saved_refused.png" \
    null: 2>&1 || true)
((difference < 200)) || fail "the saved PDF differs from the printed page ($difference pixels)"
cupsaccept "$queue"

echo "== queue stopped"
cupsdisable "$queue"
"$print_test" aStoppedQueueHoldsTheJobWithANotice || fail "printing on a stopped queue"
(($(jobs_in not-completed) == 1)) || fail "expected 1 held job, found $(jobs_in not-completed)"
cancel -a "$queue"
cupsenable "$queue"

echo "== job aborted"
lpadmin -d "$failing_queue"
"$print_test" aJobAbortedByThePrinterIsReported || fail "reporting an aborted job"
[[ -z $(lpstat -o "$failing_queue") ]] || fail "the failed job is queued: $(lpstat -o)"
lpadmin -d "$queue"

echo "== server stopped during a print"
# On a session bus of its own, as a desktop has one: without it, the X platform's attempt to
# reach one leaves memory that the sanitizer build reports as leaked.
QT_QPA_PLATFORM=xcb PRINT_SERVER_PID=$cupsd_pid dbus-run-session -- \
    "$print_test" aStoppedServerIsReportedWhileTheWindowAnswers &
test_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^VQ824T - Bit Timing - V2$' |
    head -n 1)
[[ -n $window ]] || fail "the main window of the test did not appear"
pings=0
slowest=0
# A ping that finds the window gone at the end of the test is no fault.
while kill -0 "$test_pid" 2>/dev/null; do
    if answer=$("$window_probe" ping "$window" 2000); then
        pings=$((pings + 1))
        ((pings == 8)) && import -window root "$output/print_window_waiting.png"
        ((${answer%.*} > slowest)) && slowest=${answer%.*}
    elif kill -0 "$test_pid" 2>/dev/null && xdotool getwindowname "$window" >/dev/null 2>&1; then
        kill -CONT "$cupsd_pid"
        kill "$test_pid"
        fail "the window did not answer a ping within 2 s while the server was stopped"
    fi
    sleep 0.1
done
wait "$test_pid" || fail "reporting a stopped server"
echo "the window answered $pings pings, the slowest after $slowest ms"
((pings >= 2 * wait_seconds)) || fail "only $pings pings were answered"
[[ -z $(lpstat -o) ]] || fail "a job is queued: $(lpstat -o)"
PRINT_SERVER_PID=$cupsd_pid "$print_test" cancelEndsAStalledPrintWithoutAMessage ||
    fail "cancelling a print on a stopped server"

echo "== upload broken off"
relay_socket=$server_root/relay.sock
/usr/bin/python3 "$(dirname "$0")/cups_relay.py" "$relay_socket" "$server_socket" "$cupsd_pid" &
relay_pid=$!
for _ in $(seq 50); do
    [[ -S $relay_socket ]] && break
    sleep 0.1
done
CUPS_SERVER=$relay_socket "$print_test" anUploadBrokenOffIsReported ||
    { kill "$relay_pid"; fail "reporting an upload broken off"; }
kill "$relay_pid"
wait "$relay_pid" 2>/dev/null || true
wait "$cupsd_pid" 2>/dev/null || true
cupsd_pid=
start_server
[[ -z $(lpstat -o) ]] || fail "after the restart a job is queued: $(lpstat -o)"

echo "== server goes away between two prints"
PRINT_SERVER_PID=$cupsd_pid "$print_test" theServerGoingAwayBetweenTwoPrintsIsReported ||
    fail "losing the server between two prints"
stop_server

echo "== no server"
"$print_test" noServerIsReported || fail "printing without a server"

echo "printing checked on $queue; pages and the print window in $output"
