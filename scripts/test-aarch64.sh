#!/usr/bin/env bash
# The 64-bit Arm job: installs the aarch64 cross compiler and qemu's
# user-mode emulator if missing, cross-builds the library and the test
# programs (build/aarch64), where the byte scans take their NEON form, and
# runs the tests under qemu through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS

# googletest: the sources the cross build compiles GoogleTest from.
bash scripts/install-deps.sh g++-aarch64-linux-gnu qemu-user googletest

build=build/aarch64
echo "== aarch64 build"
cmake --preset aarch64 >/dev/null
cmake --build --preset aarch64 -j "$(nproc)"

echo "== tests under qemu"
report="$build/tests/inkband_tests.xml"
rm -f "$report"
status=0
ctest --preset aarch64 -j "$(nproc)" | tee "$build/ctest.log" || status=$?
summary=$(grep -E 'tests passed, [0-9]+ tests failed' "$build/ctest.log" || echo "no CTest summary")
cases=$(grep -o -m1 '<testsuites tests="[0-9]*" failures="[0-9]*"' "$report" 2>/dev/null |
  sed -E 's/.*tests="([0-9]+)" failures="([0-9]+)"/\1 GoogleTest cases, \2 failed/' || true)
echo "aarch64: $summary (${cases:-no GoogleTest report}); $((SECONDS - started)) s"
exit "$status"
