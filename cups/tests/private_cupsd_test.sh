#!/usr/bin/env bash
# Prints through a private cupsd: a queue with our PPD and a file: device,
# a PDF, a PNG and a text file with a table of option sets, and checks what
# reaches the device and the error log.
#
#   private_cupsd_test.sh PPD [FILTER INKBAND]
#
# With FILTER (the built rastertoinkband) and INKBAND (the tool) the queue
# uses the PPD as it is, two more queues use the light black and eight-plane
# models from the PPD's folder, each job's output is decoded with
# `inkband inspect` (pages, band height, ink set, planes), and a long job is
# cancelled in the middle: its stream must still decode. Without them a stand-in filter that copies the CUPS
# raster through is declared in a copy of the PPD, and the test reads the
# page header that Ghostscript wrote for the job's options.
#
# Everything lives in one temporary folder: configuration, spool, logs, the
# domain socket, ServerBin (symlinks to the system's /usr/lib/cups plus our
# filter) and the device file. On exit the script stops the cupsd it started
# (by its pid) and removes the folder. cupsd drops to the lp user for
# filters, so the test runs as root; it is skipped elsewhere.
set -euo pipefail

ppd=${1:?usage: private_cupsd_test.sh PPD [FILTER INKBAND]}
filter=${2:-}
inkband=${3:-}

here=$(cd "$(dirname "$0")" && pwd)
. "$here/cupsd_lib.sh"
if reason=$(cupsd_missing); then
  echo "SKIPPED: $reason"
  exit 0
fi

CUPSD_PID=
finish() {
  local status=$?
  cupsd_stop
  if [ "$status" -ne 0 ] && [ -f "$dir/log/error_log" ]; then
    echo "--- error_log (last lines)"
    tail -n 40 "$dir/log/error_log"
  fi
  rm -rf "$dir"
  exit "$status"
}
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
cupsd_make_dir
dir=$CUPSD_DIR
trap finish EXIT

queue_ppd="$dir/queue.ppd"
if [ -n "$filter" ]; then
  # cupsd runs filters as lp, which may not read the build tree (a clone in
  # /root, say), and drops LD_LIBRARY_PATH from their environment: the filter
  # and its libinkband.so.0 are copied here, and a script starts the copy.
  mkdir -p "$dir/libexec"
  install -m 0755 -o root -g root "$filter" "$dir/libexec/rastertoinkband"
  lib=$(ldd "$filter" | awk '$1 ~ /^libinkband\.so/ {print $3}')
  [ -z "$lib" ] || install -m 0644 -o root -g root "$lib" "$dir/libexec/"
  printf '#!/bin/sh\nLD_LIBRARY_PATH=%s exec %s "$@"\n' "$dir/libexec" "$dir/libexec/rastertoinkband" \
    >"$dir/bin/filter/rastertoinkband"
  chmod 0755 "$dir/bin/filter/rastertoinkband"
  cp "$ppd" "$queue_ppd"
else
  # shellcheck disable=SC2016 # the stand-in expands its own arguments
  printf '#!/bin/sh\n# Stand-in for rastertoinkband: the raster page stream, unchanged.\nexec cat "${6:--}"\n' \
    >"$dir/bin/filter/inkbandstandin"
  chmod 0755 "$dir/bin/filter/inkbandstandin"
  sed 's/ 0 rastertoinkband"$/ 0 inkbandstandin"/' "$ppd" >"$queue_ppd"
  grep -q '^\*cupsFilter2:.* inkbandstandin"$' "$queue_ppd" || fail "no cupsFilter2 line to point at the stand-in in $ppd"
fi

cupsd_start

device="$dir/out/device"
lpadmin -p inkband -E -v "file://$device" -P "$queue_ppd" -o printer-error-policy=abort-job
lpstat -p inkband >/dev/null || fail "the queue was not added"

# The documents: a two-page PDF drawn by Ghostscript (colour on both pages),
# a PNG and a text file.
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -sOutputFile="$dir/page.pdf" -c \
  '/Helvetica findfont 24 scalefont setfont 72 700 moveto (inkband private cupsd) show
   0 1 1 0 setcmykcolor 72 400 200 200 rectfill 0 0 0 1 setcmykcolor 300 400 100 100 rectfill showpage
   1 0 0 0 setcmykcolor 72 300 300 100 rectfill 0 0 1 0.5 setcmykcolor 72 100 300 100 rectfill showpage'
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r20 -g120x80 -sOutputFile="$dir/image.png" -c \
  '1 0 0 setrgbcolor 0 0 200 200 rectfill showpage'
printf 'inkband private cupsd\nA text job, one page.\n' >"$dir/text.txt"

if [ -z "$filter" ]; then
  # A value of a raster page header field (32-bit, native order), as cupsd's
  # filters wrote it: the sync word, then the header; offsets of
  # cups_page_header2_t.
  header_field() {
    od -An -t u4 -j $((4 + $2)) -N 4 "$1" | tr -d ' '
  }
  # Offsets of HWResolution[0], cupsMediaType, cupsColorSpace, cupsInteger[0..2].
  offsets=(276 380 400 452 456 460)
  # The page header the stand-in sees:
  # file | lp options | HWResolution cupsMediaType cupsColorSpace cupsInteger[0] [1] [2]
  cases=(
    "page.pdf||600 0 6 10 0 0"
    "image.png|-o Resolution=300dpi -o ColorModel=Gray -o InkbandQuality=5|300 0 0 5 0 0"
    "text.txt|-o InkbandBlack=LightBlack -o InkbandLevels=2 -o InkbandQuality=15|600 0 6 15 1 2"
  )
  for entry in "${cases[@]}"; do
    IFS='|' read -r document options expected <<<"$entry"
    cupsd_print_and_wait inkband "$dir/$document" "$options"
    sync=$(head -c 4 "$device")
    [ "$sync" = "2SaR" ] || [ "$sync" = "3SaR" ] || fail "$document: the device got no CUPS raster (starts '$sync')"
    actual=
    for offset in "${offsets[@]}"; do
      actual+="${actual:+ }$(header_field "$device" "$offset")"
    done
    [ "$actual" = "$expected" ] || fail "$document $options: header fields '$actual', expected '$expected'"
    echo "$document ${options:-(defaults)}: $job completed, $(stat -c %s "$device") bytes, checked"
  done
else
  # The other models' queues, beside the colour one.
  ppd_dir=$(dirname "$ppd")
  for model in eightplane lightblack; do
    lpadmin -p "inkband-$model" -E -v "file://$dir/out/$model" -P "$ppd_dir/inkband-$model.ppd" \
      -o printer-error-policy=abort-job
  done

  # Each page of a stream as `inkband inspect --json` sees it:
  # "bandHeight/inkSet/planes", e.g. 16/3/CMYK (a page inked with K alone
  # names no ink set: 0).
  page_summary() {
    "$inkband" inspect --json "$1" >"$dir/inspect.json" || return 1
    sed -n 's/^  {"page": [0-9]*, .*"bandHeight": \([0-9]*\), "inkSet": \([0-9]*\), .*/\1\/\2 &/p' "$dir/inspect.json" |
      while read -r head line; do
        printf '%s/%s\n' "$head" "$(grep -o '"letter": "[^"]*"' <<<"$line" | cut -d'"' -f4 | tr -d '\n')"
      done | tr '\n' ' ' | sed 's/ $//'
  }

  # queue | file | lp options | every page of the stream
  cases=(
    "inkband|page.pdf||16/3/CMYK 16/3/CMYK"
    "inkband|page.pdf|-o ColorModel=Gray|16/0/K 16/0/K"
    "inkband|page.pdf|-o Resolution=300dpi -o InkbandQuality=15|8/3/CMYK 8/3/CMYK"
    "inkband|page.pdf|-o InkbandQuality=5|16/3/CMYK 16/3/CMYK"
    "inkband|image.png|-o InkbandBlack=LightBlack|16/4/CMYk"
    "inkband|image.png|-o Resolution=300dpi -o ColorModel=Gray -o InkbandQuality=5|8/0/K"
    "inkband|text.txt|-o InkbandQuality=15 -o Resolution=300dpi|8/0/K"
    "inkband-lightblack|page.pdf|-o MediaType=Code8 -o InkbandQuality=5|16/5/CMYKk 16/5/CMYKk"
    "inkband-eightplane|page.pdf||16/7/CMYkC2M2Y2k2 16/7/CMYkC2M2Y2k2"
  )
  for entry in "${cases[@]}"; do
    IFS='|' read -r queue document options expected <<<"$entry"
    cupsd_print_and_wait "$queue" "$dir/$document" "$options"
    output=$dir/out/${queue#inkband-}
    [ "$queue" = inkband ] && output=$device
    [ -s "$output" ] || fail "$document: nothing reached the device"
    actual=$(page_summary "$output") || fail "$document: the stream does not decode: $(head -c 300 "$dir/inspect.json")"
    [ "$actual" = "$expected" ] || fail "$queue $document $options: pages '$actual', expected '$expected'"
    echo "$queue $document ${options:-(defaults)}: $job completed, $(stat -c %s "$output") bytes, pages $actual"
  done

  # A long job cancelled once its first page is out: the filter ends the
  # page it works on, and the stream decodes with fewer pages. (cupsd logs
  # a filter's INFO: lines without the prefix.)
  gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -sOutputFile="$dir/long.pdf" -c \
    '1 1 30 { pop 0.2 0.4 0.6 0.1 setcmykcolor 0 0 612 792 rectfill showpage } for'
  request=$(lp -d inkband "$dir/long.pdf")
  job=$(sed -n 's/^request id is \(inkband-[0-9]*\).*/\1/p' <<<"$request")
  number=${job##*-}
  for _ in $(seq 600); do
    grep -q "\[Job $number\] PAGE: 1 1" "$dir/log/error_log" && break
    sleep 0.1
  done
  grep -q "\[Job $number\] PAGE: 1 1" "$dir/log/error_log" || fail "long.pdf: $job wrote no page within a minute"
  cancel "$job"
  cupsd_wait_job long.pdf
  grep -q "\[Job $number\] Page [0-9]* cancelled after" "$dir/log/error_log" ||
    fail "long.pdf: the filter did not end a page on the cancel: $(grep "\[Job $number\]" "$dir/log/error_log" | tail -n 5)"
  actual=$(page_summary "$device") || fail "long.pdf: the cancelled stream does not decode: $(head -c 300 "$dir/inspect.json")"
  pages=$(wc -w <<<"$actual")
  { [ "$pages" -ge 1 ] && [ "$pages" -lt 30 ]; } || fail "long.pdf: $pages pages after the cancel"
  echo "long.pdf: $job cancelled after $pages of 30 pages, the stream decodes"
fi

if grep '^E ' "$dir/log/error_log" | grep -v 'Unable to open listen socket' >"$dir/errors"; then
  fail "cupsd logged errors: $(cat "$dir/errors")"
fi

# Stop cupsd here, to check that it left nothing running.
cupsd_stop
if pgrep -f -- "$dir/" >/dev/null; then
  fail "processes of the private cupsd are still running: $(pgrep -a -f -- "$dir/")"
fi
echo "private cupsd: every job printed, cupsd stopped"
