#!/usr/bin/env bash
# Prints both windows through a real CUPS server with a cups-pdf queue, started here on a
# private socket and stopped at the end, and checks that two PDF pages with ink arrive.
#   print_cups.sh PRINT_TEST OUTPUT_DIR
set -euo pipefail

print_test=$1
output=$2
mkdir -p "$output"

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
chmod 755 "$server_root"
mkdir -p "$server_root"/{spool,cache,state,log,ppd,tmp}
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

cupsd -f -c "$server_root/cupsd.conf" -s "$server_root/cups-files.conf" &
cupsd_pid=$!
trap 'kill "$cupsd_pid" 2>/dev/null || true; wait "$cupsd_pid" 2>/dev/null || true; rm -rf "$server_root"' EXIT
export CUPS_SERVER=$server_root/cups.sock
for _ in $(seq 100); do
    [[ -S $CUPS_SERVER ]] && break
    sleep 0.1
done
[[ -S $CUPS_SERVER ]] || fail "cupsd did not start"

queue=VQ824T-test-PDF
lpadmin -p "$queue" -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd -E
lpadmin -d "$queue"

# cups-pdf writes into the job owner's ~/PDF (from the user database), or its anonymous folder.
pdf_dirs=("$(getent passwd "$(id -un)" | cut -d: -f6)/PDF" /var/spool/cups-pdf/ANONYMOUS)
marker=$server_root/started
touch "$marker"
sleep 1 # file times have one-second steps on some file systems

QT_QPA_PLATFORM=offscreen "$print_test" || fail "the print test failed"

for _ in $(seq 300); do
    [[ -z $(lpstat -o "$queue" 2>/dev/null) ]] && break
    sleep 0.1
done
[[ -z $(lpstat -o "$queue") ]] || fail "jobs still waiting: $(lpstat -o "$queue")"
completed=$(lpstat -W completed -o "$queue" | wc -l)
((completed == 2)) || fail "expected 2 completed jobs, found $completed"

mapfile -t pdfs < <(find "${pdf_dirs[@]}" -name '*.pdf' -newer "$marker" 2>/dev/null | sort)
((${#pdfs[@]} == 2)) || fail "expected 2 new PDF files, found ${#pdfs[@]}"

page=0
for pdf in "${pdfs[@]}"; do
    page=$((page + 1))
    pdftoppm -r 50 -png -singlefile "$pdf" "$output/printed_$page"
    ink=$(convert "$output/printed_$page.png" -colorspace Gray -threshold 50% \
        -format '%[fx:round(w*h*(1-mean))]' info:)
    ((ink > 500)) || fail "$pdf shows no window (dark pixels: $ink)"
    mv "$pdf" "$output/printed_$page.pdf"
done
echo "2 jobs printed on $queue; pages in $output"
