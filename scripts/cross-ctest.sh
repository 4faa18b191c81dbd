#!/usr/bin/env bash
# Runs CTest for a cross-built preset (the programs go through its emulator)
# and prints one line: CTest's summary and the GoogleTest cases counted in
# the XML report of inkband_tests. Exits with CTest's status.
#   scripts/cross-ctest.sh PRESET BUILD_DIR LOG_FILE
set -uo pipefail
preset=$1 build=$2 log=$3
report="$build/tests/inkband_tests.xml"
rm -f "$report"
status=0
ctest --preset "$preset" -j "$(nproc)" | tee "$log" || status=$?
summary=$(grep -E 'tests passed, [0-9]+ tests failed' "$log" || echo "no CTest summary")
cases=$(grep -o -m1 '<testsuites tests="[0-9]*" failures="[0-9]*"' "$report" 2>/dev/null |
  sed -E 's/.*tests="([0-9]+)" failures="([0-9]+)"/\1 GoogleTest cases, \2 failed/' || true)
echo "$preset: $summary (${cases:-no GoogleTest report})"
exit "$status"
