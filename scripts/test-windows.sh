#!/usr/bin/env bash
# The Windows job: installs the mingw-w64 cross compiler and Wine if missing,
# cross-builds inkband.dll and the test programs (build/windows), checks the
# DLL's export and import tables, and runs the tests under a headless Wine
# through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS

# googletest: the sources the cross build compiles GoogleTest from.
bash scripts/install-deps.sh g++-mingw-w64-x86-64-posix wine64 wine googletest

build=build/windows
echo "== windows build"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)"

echo "== exports"
cmake -DLIBRARY="$build/inkband.dll" -DOBJDUMP=x86_64-w64-mingw32-objdump -P tests/check_windows_exports.cmake

# A private Wine prefix and temporary folder in the build folder, no display,
# no debug channels, and no offer to install Mono or Gecko.
wine_dir="$PWD/$build/wine"
export WINEPREFIX="$wine_dir/prefix" TMPDIR="$wine_dir/tmp" WINEARCH=win64
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$TMPDIR"
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT

# One persistent server with Wine's helper processes already up, or every
# test program would wait seconds for them to start and stop.
echo "== wine"
wineboot >"$wine_dir/boot.log" 2>&1 # creates or updates the prefix
wineserver -w
wineserver -p
wineboot >>"$wine_dir/boot.log" 2>&1

echo "== tests under wine"
report="$build/tests/inkband_tests.xml"
rm -f "$report"
status=0
ctest --preset windows -j "$(nproc)" | tee "$wine_dir/ctest.log" || status=$?
summary=$(grep -E 'tests passed, [0-9]+ tests failed' "$wine_dir/ctest.log" || echo "no CTest summary")
cases=$(grep -o -m1 '<testsuites tests="[0-9]*" failures="[0-9]*"' "$report" 2>/dev/null |
  sed -E 's/.*tests="([0-9]+)" failures="([0-9]+)"/\1 GoogleTest cases, \2 failed/' || true)
echo "windows: $summary (${cases:-no GoogleTest report}); exports checked; $((SECONDS - started)) s"
exit "$status"
