#!/usr/bin/env bash
# A driverless CUPS queue in front of the printer application: a private
# cupsd makes an IPP Everywhere queue (`lpadmin -m everywhere`) from what the
# application advertises, prints a PDF through it plain (gray) and in colour
# at high quality, and the application's file: device gets a stream that
# decodes with the pages, band height and ink set each job asked for. Both
# servers are stopped by their pids and nothing is left outside the temp
# folders. Runs as root (cupsd runs its filters as lp); SKIPPED elsewhere.
# Usage: driverless_queue_test.sh APP INSPECT
set -euo pipefail
APP=$1 INSPECT=$2
TESTS=$(cd "$(dirname "$0")" && pwd)
. "$TESTS/app_test_lib.sh"
. "$TESTS/../../cups/tests/cupsd_lib.sh"
require_tools
if reason=$(cupsd_missing python3); then
  skip "$reason"
fi
# A system instance's files, which the test must not create.
SYSTEM_FILES=(/run/inkband-printer-app.sock /var/lib/inkband-printer-app.state)
before=$(ls -d "${SYSTEM_FILES[@]}" 2>/dev/null || true)

CUPSD_PID= CUPSD_DIR=
make_work
finish() {
  local status=$?
  cupsd_stop
  if [ "$status" -ne 0 ] && [ -f "$CUPSD_DIR/log/error_log" ]; then
    echo "--- cupsd error_log (last lines)"
    tail -n 40 "$CUPSD_DIR/log/error_log"
  fi
  [ -n "$CUPSD_DIR" ] && rm -rf "$CUPSD_DIR"
  cleanup
  exit "$status"
}
trap finish EXIT

# Two pages, colour on both, so that a colour job's pages both need the
# colour set and a gray job's pages both print with black alone.
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -sOutputFile="$WORK/page.pdf" -c \
  '<< /PageSize [595 842] >> setpagedevice
   1 0 0 setrgbcolor 72 600 200 100 rectfill 0 0 1 setrgbcolor 300 600 100 100 rectfill showpage
   0 1 0 setrgbcolor 72 300 300 100 rectfill 0 0 0 setrgbcolor 72 100 300 20 rectfill showpage'
chmod 0644 "$WORK/page.pdf"

start_app -o server-options=no-tls
device="$WORK/out/office.prn"
touch "$device"
add_printer office inkband_cmyk "$device"

cupsd_make_dir
cupsd_start
lpadmin -p x -E -v "$(printer_uri office)" -m everywhere ||
  fail "lpadmin -m everywhere did not make a queue from the application"
lpstat -p x >/dev/null || fail "the queue was not added"
# cupsd makes the queue with a stand-in PPD (gray by default) and writes
# the real one from the application's attributes after lpadmin returns; a
# job sent before cupsd loads it gets the stand-in's defaults. cupsd loads
# the file right after writing it (its log lines can come garbled from two
# threads, so the test waits for the file and then a second).
ppd="$CUPSD_DIR/conf/ppd/x.ppd"
for _ in $(seq 300); do
  grep -qs '^\*cupsFilter2: "image/urf ' "$ppd" && grep -qs '^\*CloseUI: \*ColorModel' "$ppd" && break
  sleep 0.1
done
grep -qs '^\*cupsFilter2: "image/urf ' "$ppd" || fail "cupsd made no PPD from the application within 30 s"
sleep 1

# inspect_pages FILE: "pages bandHeights inkSets letters" of the decoded
# stream, e.g. "2 16,16 3,3 CMYK,CMYK"; fails on a stream that does not decode.
inspect_pages() {
  "$INSPECT" inspect "$1" --json | python3 -c '
import json, sys
r = json.load(sys.stdin)
if not r["valid"]: sys.exit("stream does not decode: %s" % r["fault"])
p = r["pages"]
print(len(p), ",".join(str(x["bandHeight"]) for x in p), ",".join(str(x["inkSet"]) for x in p),
      ",".join("".join(q["letter"] for q in x["planes"]) for x in p))'
}

# Case table: lp options | the application's job id | expected stream.
# The application takes PDF (Ghostscript is there), so the queue sends the
# document itself with the job's options, and the application renders it.
# Plain, the queue's defaults (colour, normal quality, from what the
# application advertises) print at the application's 600 dpi: 16 lines a
# band, the driver's four-ink set on both pages. Colour at high quality
# prints the same way. Gray: black alone on each page (no plane list: ink
# set 0).
cases=(
  "|1|2 16,16 3,3 CMYK,CMYK"
  "-o print-color-mode=color -o print-quality=5|2|2 16,16 3,3 CMYK,CMYK"
  "-o print-color-mode=monochrome|3|2 16,16 0,0 K,K"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r options id expected <<<"$entry"
  : >"$device"
  cupsd_print_and_wait x "$WORK/page.pdf" "$options"
  state=$(wait_job office "$id")
  [ "$state" = completed ] || fail "${options:-plain}: the application's job $id ended $state"
  got=$(inspect_pages "$device") || fail "${options:-plain}: the device's stream does not decode"
  [ "$got" = "$expected" ] || fail "${options:-plain}: the stream holds '$got', expected '$expected'"
  format=$(sed -n "s/.*\[Job $id\] Created job file .*, format \"\\([^\"]*\\)\".*/\\1/p" "$WORK/log" | head -n 1)
  echo "${options:-plain}: $job completed, the application got ${format:-a document}, stream '$got'"
done

if grep '^E ' "$CUPSD_DIR/log/error_log" | grep -v 'Unable to open listen socket' >"$CUPSD_DIR/errors"; then
  fail "cupsd logged errors: $(cat "$CUPSD_DIR/errors")"
fi

# Both servers stopped here, to check that they left nothing.
cupsd_stop
stop_app
if pgrep -f -- "$CUPSD_DIR/" >/dev/null || pgrep -f -- "$WORK/" >/dev/null; then
  fail "processes of the test's servers are still running: $(pgrep -a -f -- "$CUPSD_DIR/|$WORK/")"
fi
after=$(ls -d "${SYSTEM_FILES[@]}" 2>/dev/null || true)
[ "$before" = "$after" ] || fail "files outside the test folders appeared: $after"
echo "driverless queue: every job printed, cupsd and the application stopped"
