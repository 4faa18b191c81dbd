#!/usr/bin/env bash
# Printing through a private instance with real clients: PWG raster, JPEG and
# (with Ghostscript) PDF jobs reach each printer's file: device as a stream
# that decodes with the pages and ink set the job asked for; the web pages
# answer; printers survive a restart; SIGTERM leaves nothing behind.
# Usage: print_test.sh APP INSPECT
set -euo pipefail
APP=$1 INSPECT=$2
TESTS=$(cd "$(dirname "$0")" && pwd)
. "$TESTS/app_test_lib.sh"
require_tools
command -v gs >/dev/null || skip "Ghostscript is needed to make the test documents"
command -v curl >/dev/null || skip "curl is needed for the web pages"
# A system instance's files, which the test must not create.
SYSTEM_FILES=(/run/inkband-printer-app.sock /var/lib/inkband-printer-app.state)
before=$(ls -d "${SYSTEM_FILES[@]}" 2>/dev/null || true)

make_work
cat >"$WORK/page.ps" <<'PS'
%!PS
<< /PageSize [595 842] >> setpagedevice
1 0 0 setrgbcolor 72 600 200 100 rectfill 0 0 1 setrgbcolor 300 600 100 100 rectfill
0 0 0 setrgbcolor 72 400 300 20 rectfill showpage
0.5 setgray 72 72 400 400 rectfill showpage
PS
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pwgraster -dcupsColorSpace=19 -dcupsBitsPerColor=8 -r600 \
  -dLastPage=1 -sOutputFile="$WORK/page.pwg" "$WORK/page.ps" 2>/dev/null
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pwgraster -dcupsColorSpace=18 -dcupsBitsPerColor=8 -r300 \
  -dLastPage=1 -sOutputFile="$WORK/gray.pwg" "$WORK/page.ps" 2>/dev/null
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=jpeg -r100 -dLastPage=1 -sOutputFile="$WORK/page.jpg" "$WORK/page.ps" 2>/dev/null
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -sOutputFile="$WORK/page.pdf" "$WORK/page.ps" 2>/dev/null

start_app -o server-options=no-tls

# inspect_pages FILE: "pages inkSet letters" of the decoded stream, e.g.
# "2 3,3 CMYK,CMYK"; fails on a stream that does not decode.
inspect_pages() {
  "$INSPECT" inspect "$1" --json | python3 -c '
import json, sys
r = json.load(sys.stdin)
if not r["valid"]: sys.exit("stream does not decode: %s" % r["fault"])
p = r["pages"]
print(len(p), ",".join(str(x["inkSet"]) for x in p), ",".join("".join(q["letter"] for q in x["planes"]) for x in p))'
}

# Case table: printer, driver, document, format, job attributes, expected
# "pages inkSet letters". A page that sends K alone has no full plane list
# (ink set 0): the K-only set, and grey pages (black alone prints grey).
cases=(
  "four inkband_cmyk page.pwg image/pwg-raster quality=5|1 3 CMYK"
  "fourdraft inkband_cmyk page.jpg image/jpeg quality=3,resolution=300dpi|1 3 CMYK"
  "five inkband_cmykk page.jpg image/jpeg mediatype=media-code-7|1 5 CMYKk"
  "black inkband_k gray.pwg image/pwg-raster colormode=monochrome,resolution=300dpi|1 0 K"
  "eight inkband_eight page.jpg image/jpeg mediatype=media-code-51|1 7 CMYkC2M2Y2k2"
  "pdf inkband_cmyk page.pdf application/pdf quality=4|2 3,0 CMYK,K"
)
for entry in "${cases[@]}"; do
  read -r name driver document format attributes <<<"${entry%%|*}"
  expected=${entry#*|}
  touch "$WORK/out/$name.prn"
  add_printer "$name" "$driver" "$WORK/out/$name.prn"
  IFS=, read -r -a pairs <<<"$attributes"
  id=$(submit "$name" "$WORK/$document" "$format" jobname="$name" "${pairs[@]}")
  [ -n "$id" ] || fail "$name: the job was not accepted"
  state=$(wait_job "$name" "$id")
  [ "$state" = completed ] || fail "$name: job $id ended $state"
  got=$(inspect_pages "$WORK/out/$name.prn")
  [ "$got" = "$expected" ] || fail "$name: the stream holds '$got', expected '$expected'"
done
echo "printing: every driver's stream decodes with its pages and ink set"

# The web interface: the status page and a printer's page answer and show it.
home=$(curl -sf "http://localhost:$PORT/") || fail "the status page did not answer"
grep -q "four" <<<"$home" || fail "the status page does not list printer 'four'"
page=$(curl -sf "http://localhost:$PORT/four/") || fail "the printer page did not answer"
grep -q "four inks" <<<"$page" || fail "the printer page does not show the printer's model"
echo "web: status and printer pages answer"

# Printers survive a restart: the state file keeps them.
stop_app
start_app -o server-options=no-tls
listed=$(app options -d five 2>&1) || fail "printer 'five' is gone after a restart: $listed"
id=$(submit five "$WORK/page.jpg" image/jpeg jobname=again mediatype=media-code-8)
[ "$(wait_job five "$id")" = completed ] || fail "printer 'five' does not print after a restart"
echo "restart: printers kept"

# A second instance beside the first: its own port, folder, state file and
# control socket; the sub-commands reach the instance their environment names.
first=("$WORK" "$PORT" "$APP_PID")
WORK=$(mktemp -d "${TMPDIR:-/tmp}/inkband-app-test.XXXXXX")
mkdir -p "$WORK/spool" "$WORK/out" "$WORK/env"
PORT= APP_PID=
second_cleanup() { stop_app; rm -rf "$WORK"; WORK=${first[0]} PORT=${first[1]} APP_PID=${first[2]}; cleanup; }
trap second_cleanup EXIT
start_app -o server-options=no-tls
touch "$WORK/out/other.prn"
add_printer other inkband_k "$WORK/out/other.prn"
second=$(app options -d other 2>&1) || fail "the second instance does not know its printer: $second"
app options -d four >/dev/null 2>&1 && fail "the second instance's sub-commands reached the first"
[ "${first[1]}" != "$PORT" ] && [ -f "$WORK/state" ] || fail "the second instance shares a port or has no state file"
stop_app
rm -rf "$WORK"
WORK=${first[0]} PORT=${first[1]} APP_PID=${first[2]}
trap cleanup EXIT
app options -d four >/dev/null 2>&1 || fail "the first instance lost printer 'four'"
app options -d other >/dev/null 2>&1 && fail "the first instance's sub-commands reached the second"
echo "side by side: two instances, each with its own printers, state and socket"

stop_app
kill -0 "$APP_PID" 2>/dev/null && fail "the server is still running"
after=$(ls -d "${SYSTEM_FILES[@]}" 2>/dev/null || true)
[ "$before" = "$after" ] || fail "files outside the test folder appeared: $after"
echo "shutdown: SIGTERM stopped the server and left nothing outside its folder"
