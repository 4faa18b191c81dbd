#!/usr/bin/env bash
# IPP conformance of a printer of the application: CUPS's ipp-2.0.test and
# ipp-everywhere.test run against a private instance; every failing test must
# fail only on the attributes listed below, each with the reason it fails.
# Usage: conformance_test.sh APP INSPECT
set -euo pipefail
APP=$1 INSPECT=$2
TESTS=$(cd "$(dirname "$0")" && pwd)
. "$TESTS/app_test_lib.sh"
require_tools
SUITE=/usr/share/cups/ipptool
[ -f "$SUITE/ipp-everywhere.test" ] || skip "CUPS's ipptool test files are not installed"
command -v gs >/dev/null || skip "Ghostscript is needed to make the raster samples"

# Attributes PAPPL 1.3.1 does not provide, so their checks fail by design.
declare -A EXPECTED_FAILURES=(
  [identify-actions-default]="no identify action: the printers have no display, light or sound we can drive"
  [identify-actions-supported]="as identify-actions-default"
  [preferred-attributes-supported]="PAPPL 1.3.1 does not report it"
  [overrides-supported]="PAPPL 1.3.1 has no page overrides"
  [print-rendering-intent-default]="PAPPL 1.3.1 has no rendering intents"
  [print-rendering-intent-supported]="as print-rendering-intent-default"
  [printer-supply]="the stream has no ink level report to read supplies from"
  [printer-supply-description]="as printer-supply"
  [pwg-raster-document-sheet-back]="one-sided printers; PAPPL 1.3.1 leaves it out"
  [job-state-reasons]="PAPPL 1.3.1 leaves it out of the job-hold-until response"
)
# Not expected to fail here: uri-security-supported (the instance runs with
# no-tls), orientation-requested-default (the drivers set portrait),
# printer-up-time (start_app waits past the first second).

make_work
cp "$SUITE/ipp-2.0.test" "$SUITE/ipp-1.1.test" "$SUITE/ipp-everywhere.test" "$WORK/"
# Every sample the suite names exists (a missing FILE ends the run silently);
# the types and resolutions the printers take hold a real 4x6 page.
cat >"$WORK/sample.ps" <<'PS'
%!PS
1 0 0 setrgbcolor 36 300 150 80 rectfill 0 0 0 setrgbcolor 36 150 200 20 rectfill showpage
PS
for dpi in 150 180 300 360 600 720; do
  for type in black-1 cmyk-8 sgray-8 srgb-8 srgb-16; do
    mkdir -p "$WORK/pwg-raster-samples-${dpi}dpi/$type"
    sample="$WORK/pwg-raster-samples-${dpi}dpi/$type/color.jpg-4x6-$type-${dpi}dpi.pwg"
    case "$dpi/$type" in
      300/sgray-8 | 600/sgray-8) space=18 ;;
      300/srgb-8 | 600/srgb-8) space=19 ;;
      *) : >"$sample"; continue ;;
    esac
    gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pwgraster -dcupsColorSpace=$space -dcupsBitsPerColor=8 -r$dpi \
      -dDEVICEWIDTHPOINTS=288 -dDEVICEHEIGHTPOINTS=432 -sOutputFile="$sample" "$WORK/sample.ps" 2>/dev/null
  done
done
[ "$(find "$WORK" -name 'color.jpg-4x6-*.pwg' | wc -l)" -eq 30 ] || fail "the 30 raster samples were not made"
# The document of the suites' own Print-Job tests.
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=jpeg -r50 -sOutputFile="$WORK/document.jpg" "$WORK/sample.ps" 2>/dev/null

start_app -o server-options=no-tls
touch "$WORK/out/conformance.prn"
add_printer conformance inkband_cmyk "$WORK/out/conformance.prn"
sleep 1.2 # printer-up-time counts whole seconds from the printer's creation

# judge REPORT: every [FAIL] test fails on listed attributes only.
judge() {
  local report=$1 bad=0 test="" line name
  while IFS= read -r line; do
    case "$line" in
      *"[FAIL]"*) test=$(echo "$line" | sed 's/ *\[FAIL\]//; s/^ *//') ;;
      *"[PASS]"* | *"[SKIP]"*) test="" ;;
      *EXPECTED:* | *GOT:*)
        [ -n "$test" ] || continue
        name=$(echo "$line" | sed 's/.*\(EXPECTED\|GOT\): *//; s/[ =].*//')
        if [ -z "${EXPECTED_FAILURES[$name]+set}" ]; then
          echo "unexpected failure in \"$test\": $line" >&2
          bad=1
        fi
        ;;
    esac
  done <"$report"
  # A [FAIL] with no EXPECTED or GOT line (a status or a transport fault) is
  # never expected.
  if awk '/\[FAIL\]/ {f=1; n=0; next} /\[(PASS|SKIP)\]/ {if (f && !n) exit 1; f=0} /EXPECTED:|GOT:/ {n=1}
          END {if (f && !n) exit 1}' "$report"; then :; else
    echo "a test failed without a named attribute" >&2
    bad=1
  fi
  return $bad
}

for suite in ipp-2.0.test ipp-everywhere.test; do
  report="$WORK/${suite%.test}.report"
  ipptool -I -tv -f "$WORK/document.jpg" "$(printer_uri conformance)" "$WORK/$suite" >"$report" 2>&1 || true
  grep -q "\[PASS\]" "$report" || fail "$suite ran no test: $(head -n 5 "$report")"
  judge "$report" || { grep -E "\[FAIL\]|EXPECTED|GOT" "$report" >&2; fail "$suite has unexpected failures"; }
done

# The prints of the samples the printer takes ran and passed: 2 types x 2
# resolutions x plain, deflate and gzip.
passed=$(grep -c "Print color.jpg-4x6 @ \(300\|600\)dpi, s\(gray\|rgb\)-8.*\[PASS\]" "$WORK/ipp-everywhere.report" || true)
[ "$passed" -eq 12 ] || fail "$passed of the 12 sample prints passed"
echo "conformance: ipp-2.0 and ipp-everywhere pass but for the listed attributes"
