#!/usr/bin/env bash
# Bad input and faults on a private instance; none may stop the server or
# lose another job: damaged documents, unknown attribute values, a raster
# type the job's colour mode does not match, a job cancelled mid-page (the
# stream still ends at a page boundary), a device that cannot be opened,
# queued jobs all printing, documents of a format the server cannot print
# (no Ghostscript) aborted. Security: with auth-service set, a change
# without credentials is refused; the control socket is the owner's alone.
# Usage: fault_test.sh APP INSPECT
set -euo pipefail
[ -n "${TRACE:-}" ] && set -x
APP=$1 INSPECT=$2
TESTS=$(cd "$(dirname "$0")" && pwd)
. "$TESTS/app_test_lib.sh"
require_tools
command -v gs >/dev/null || skip "Ghostscript is needed to make the test documents"

make_work
cat >"$WORK/page.ps" <<'PS'
%!PS
<< /PageSize [595 842] >> setpagedevice
/page { 0.2 0.6 0.9 setrgbcolor 72 600 200 100 rectfill 0 0 0 setrgbcolor 72 400 300 20 rectfill showpage } def
/full { 0.2 0.6 0.9 setrgbcolor 36 36 523 770 rectfill showpage } def
page full full full full full full full full full full full full full full full full full full full
PS
render() { gs -q -dSAFER -dBATCH -dNOPAUSE "$@" "$WORK/page.ps" 2>/dev/null; }
render -sDEVICE=pwgraster -dcupsColorSpace=19 -dcupsBitsPerColor=8 -r300 -dLastPage=1 -sOutputFile="$WORK/rgb.pwg"
render -sDEVICE=pwgraster -dcupsColorSpace=3 -dcupsBitsPerColor=1 -r300 -dLastPage=1 -sOutputFile="$WORK/black1.pwg"
render -sDEVICE=jpeg -r100 -dLastPage=1 -sOutputFile="$WORK/page.jpg"
render -sDEVICE=pdfwrite -sOutputFile="$WORK/long.pdf"
{ printf 'RaS2'; head -c 1796 /dev/urandom; head -c 3000 /dev/zero; } >"$WORK/damaged.pwg"
{ head -c 600 "$WORK/page.jpg"; head -c 4000 /dev/zero; } >"$WORK/damaged.jpg"

start_app -o server-options=no-tls
touch "$WORK/out/main.prn"
add_printer main inkband_cmyk "$WORK/out/main.prn"

# pages FILE: "valid pages band-heights" of a device file, e.g. "1 3 8,16,8".
pages() {
  if [ ! -s "$1" ]; then
    echo "1 0 "
    return
  fi
  "$INSPECT" inspect "$1" --json | python3 -c '
import json, sys
r = json.load(sys.stdin)
print(1 if r["valid"] else 0, len(r["pages"]), ",".join(str(p["bandHeight"]) for p in r["pages"]))'
}

# prints_again: a good job after a fault prints and appends exactly one page.
prints_again() {
  local before after id
  before=$(pages "$WORK/out/main.prn")
  id=$(submit main "$WORK/page.jpg" image/jpeg jobname="after-$1")
  [ "$(wait_job main "$id")" = completed ] || fail "after $1: a good job did not print"
  after=$(pages "$WORK/out/main.prn")
  [ "$(echo "$after" | cut -d' ' -f2)" -eq $(($(echo "$before" | cut -d' ' -f2) + 1)) ] ||
    fail "after $1: the device file went from '$before' to '$after'"
  [ "$(echo "$after" | cut -d' ' -f1)" = 1 ] || fail "after $1: the device file does not decode"
}

# Damaged documents end their job, aborted, and lose nothing else.
for document in "damaged.pwg image/pwg-raster" "damaged.jpg image/jpeg"; do
  read -r file format <<<"$document"
  id=$(submit main "$WORK/$file" "$format" jobname="$file") || true
  if [ -n "$id" ]; then
    state=$(wait_job main "$id")
    [ "$state" = aborted ] || [ "$state" = completed ] || fail "$file: job ended $state"
  fi
  kill -0 "$APP_PID" || fail "$file stopped the server"
  prints_again "$file"
done

# A 1-bit black raster page is refused rather than misread: PAPPL 1.3.1
# announces it as the job's default 8-bit page and hands over its 1-bit lines.
touch "$WORK/out/black.prn"
add_printer black inkband_k "$WORK/out/black.prn"
for printer in main black; do
  before=$(pages "$WORK/out/$printer.prn")
  id=$(submit $printer "$WORK/black1.pwg" image/pwg-raster jobname=mismatch colormode=monochrome)
  [ "$(wait_job $printer "$id")" = aborted ] || fail "$printer: a 1-bit page was not refused"
  [ "$(pages "$WORK/out/$printer.prn")" = "$before" ] || fail "$printer: the refused page left bytes on the device"
done
prints_again "a mismatched raster page"

# Unknown attribute values are refused, or ignored and printed with the
# defaults; either way the server stays up and the jobs end.
for pair in quality=9 mediatype=no-such-media colormode=no-such-mode resolution=1234dpi; do
  id=$(submit main "$WORK/page.jpg" image/jpeg jobname="${pair%%=*}" "$pair") || true
  kill -0 "$APP_PID" || fail "$pair stopped the server"
  [ -z "$id" ] || [ "$(wait_job main "$id")" != unknown ] || fail "$pair: job $id never ended"
done
[ "$(pages "$WORK/out/main.prn" | cut -d' ' -f1)" = 1 ] || fail "unknown values: the device file does not decode"
prints_again "unknown values"

# Queued jobs all print, each whole: a folder device gets one file a job,
# named after the job. PAPPL 1.3.1 picks the queue's last job after the first
# (1, 3, 2): the order is reported, not required, until PAPPL keeps it.
mkdir "$WORK/out/queue"
add_printer queue inkband_cmyk "$WORK/out/queue"
ids=()
for name in q1 q2 q3; do ids+=("$(submit queue "$WORK/page.jpg" image/jpeg jobname=$name)"); done
for id in "${ids[@]}"; do
  [ "$(wait_job queue "$id")" = completed ] || fail "queued job $id did not print"
done
for name in q1 q2 q3; do
  [ "$(pages "$WORK/out/queue/$name.prn")" = "1 1 16" ] || fail "queued job $name: $(pages "$WORK/out/queue/$name.prn")"
done
order=$(ls -tr "$WORK/out/queue" | tr '\n' ' ')
[ "$order" = "q1.prn q2.prn q3.prn " ] || echo "NOTE: PAPPL printed the queued jobs in the order $order"
echo "faults: damaged documents, mismatched pages, unknown values, queued jobs"

# A job cancelled while it prints ends on a page boundary.
touch "$WORK/out/cancel.prn"
add_printer cancel inkband_cmyk "$WORK/out/cancel.prn"
id=$(submit cancel "$WORK/long.pdf" application/pdf jobname=long resolution=300dpi)
for _ in $(seq 1 300); do
  [ -s "$WORK/out/cancel.prn" ] && break
  sleep 0.05
done
sleep 0.3
ipptool -q -d job="$id" "$(printer_uri cancel)" "$TESTS/cancel_job.test" || fail "Cancel-Job was refused"
[ "$(wait_job cancel "$id")" = canceled ] || fail "the long job was not cancelled"
read -r valid count _ <<<"$(pages "$WORK/out/cancel.prn")"
[ "$valid" = 1 ] || fail "the cancelled job's stream does not end on a page boundary"
[ "$count" -ge 1 ] && [ "$count" -lt 20 ] || fail "the cancelled job printed $count of 20 pages"
prints_again "a cancelled job"
echo "cancel: the stream ends at a page boundary ($count of 20 pages)"

# A device that cannot be opened (PAPPL creates a missing file, so its
# folder goes): the printer shows 'offline', keeps the job and prints it once
# the device is back (PAPPL retries every 5 s).
mkdir "$WORK/out/gone"
touch "$WORK/out/gone/gone.prn"
add_printer gone inkband_cmyk "$WORK/out/gone/gone.prn"
rm -r "$WORK/out/gone"
reasons=$(ipptool -tv "$(printer_uri gone)" "$TESTS/printer_reasons.test" 2>&1 || true)
grep -q "printer-state-reasons.*offline" <<<"$reasons" || fail "a missing device does not show as offline"
id=$(submit gone "$WORK/page.jpg" image/jpeg jobname=waits)
sleep 6 # PAPPL has retried the device at least once
state=$(ipptool -t -d job="$id" -v "$(printer_uri gone)" "$TESTS/job_state.test" 2>/dev/null |
  sed -n 's/.*job-state (enum) = \([a-z-]*\).*/\1/p')
[ "$state" = pending ] || [ "$state" = processing ] || fail "the job on a missing device is $state after 6 s"
mkdir "$WORK/out/gone"
touch "$WORK/out/gone/gone.prn"
[ "$(wait_job gone "$id")" = completed ] || fail "the job did not print once the device was back"
[ "$(pages "$WORK/out/gone/gone.prn")" = "1 1 16" ] ||
  fail "the waiting job's stream: $(pages "$WORK/out/gone/gone.prn")"
reasons=$(ipptool -tv "$(printer_uri gone)" "$TESTS/printer_reasons.test" 2>&1 || true)
grep -q "printer-state-reasons.*offline" <<<"$reasons" && fail "the printer still shows offline"
echo "device: offline while missing, the job printed once it was back"

# The control socket: the owner's alone.
socket=$(find "$WORK/env" -maxdepth 1 -name '*.sock' | head -n 1)
[ -S "$socket" ] || fail "no control socket in the instance's folder"
[ "$(stat -c %a "$socket")" = 700 ] || fail "the control socket has mode $(stat -c %a "$socket")"
stop_app

# With auth-service set, a change over the network without credentials is
# refused; without it (the default, loopback only) the same change passes.
start_app -o server-options=no-tls -o auth-service=login
# ipptool marks the test failed on the HTTP 401 that carries the status:
# the status itself is what counts.
answer=$(ipptool -tv -d AUTH=1 "$(printer_uri main)" "$TESTS/admin_change.test" 2>&1 || true)
grep -q "status-code = client-error-not-authenticated" <<<"$answer" ||
  fail "an unauthenticated Pause-Printer was not refused"
stop_app
start_app -o server-options=no-tls
answer=$(ipptool -t "$(printer_uri main)" "$TESTS/admin_change.test" 2>&1 || true)
grep -q "is done.*\[PASS\]" <<<"$answer" ||
  fail "Pause-Printer without auth-service was refused"
echo "security: unauthenticated changes refused with auth-service; control socket mode 700"
stop_app

# Without Ghostscript on its PATH the server has no PDF filter: documents
# sent as application/octet-stream that PAPPL types as PDF, or cannot type
# at all, and a format PAPPL takes but nothing here prints, end their job
# aborted with the format in the log; a JPEG sent untyped still prints, and
# so does the next job.
printf 'plain text, no page description\n' >"$WORK/plain.txt"
APP_PATH=/nonexistent start_app -o server-options=no-tls
for document in "long.pdf application/octet-stream aborted" "plain.txt application/octet-stream aborted" \
  "plain.txt text/plain aborted" "page.jpg application/octet-stream completed"; do
  read -r file format expected <<<"$document"
  id=$(submit main "$WORK/$file" "$format" jobname="untyped-$file")
  [ -n "$id" ] || fail "$file as $format was refused"
  state=$(wait_job main "$id")
  kill -0 "$APP_PID" || fail "$file as $format stopped the server"
  [ "$state" = "$expected" ] || fail "$file as $format: job ended $state, not $expected"
done
grep -q "Unable to process job with format 'application/pdf'" "$WORK/log" &&
  grep -q "Ghostscript (gs) is not on the PATH" "$WORK/log" ||
  fail "the log does not say why the PDF job was aborted"
prints_again "documents the server cannot print"
echo "no Ghostscript: untyped PDF and text aborted, the server prints on"
