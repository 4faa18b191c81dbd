#!/usr/bin/env bash
# The 64-bit Arm job: installs the aarch64 cross compiler and qemu's
# user-mode emulator if missing, cross-builds the library and the test
# programs (build/aarch64), where the byte scans take their NEON form, and
# runs the tests under qemu through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS

bash scripts/install-deps.sh build aarch64

build=build/aarch64
echo "== aarch64 build"
cmake --preset aarch64 >/dev/null
cmake --build --preset aarch64 -j "$(nproc)"

echo "== tests under qemu"
status=0
bash scripts/cross-ctest.sh aarch64 "$build" "$build/ctest.log" || status=$?
echo "aarch64: $((SECONDS - started)) s"
exit "$status"
