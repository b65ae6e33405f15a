#!/usr/bin/env bash
# Printing through a real CUPS server, started here on a private socket and stopped at the end.
# Its queue prints into a cups-pdf instance of its own (its own configuration file and output
# folder), so the machine's cups-pdf set-up is neither read nor changed. Each case puts the
# queue into a state and runs test functions of PRINT_TEST in a fresh process:
#   printing works:     both windows print without a message; two PDF pages with ink arrive
#   queue rejecting:    the refused job is reported with CUPS's reason and nothing is queued;
#                       the PDF file offered instead holds the page that printing makes
#   queue stopped:      both jobs are held in the queue, without a message
#   server goes away:   between two prints of one run; the second print is reported
#   no server:          the print is reported
#   print_cups.sh PRINT_TEST OUTPUT_DIR
set -euo pipefail

print_test=$1
output=$2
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
mkdir -p "$server_root"/{spool,cache,state,log,ppd,tmp,pdf,pdf-spool}
chmod 1777 "$server_root/tmp"
cat >"$server_root/cupsd.conf" <<CONF
Listen $server_root/cups.sock
LogLevel info
ErrorPolicy abort-job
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

export CUPS_SERVER=$server_root/cups.sock
export QT_QPA_PLATFORM=offscreen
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
cupsreject "$queue"
SAVED_PDF=$output/saved_refused.pdf "$print_test" aRefusedJobIsReportedAndItsPageCanBeSaved ||
    fail "reporting a refused job"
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
"$print_test" bothWindowsPrintWithoutAMessage || fail "printing on a stopped queue"
(($(jobs_in not-completed) == 2)) || fail "expected 2 held jobs, found $(jobs_in not-completed)"
cancel -a "$queue"
cupsenable "$queue"

echo "== server goes away between two prints"
PRINT_SERVER_PID=$cupsd_pid "$print_test" theServerGoingAwayBetweenTwoPrintsIsReported ||
    fail "losing the server between two prints"
stop_server

echo "== no server"
"$print_test" noServerIsReported || fail "printing without a server"

echo "printing checked on $queue; pages in $output"
