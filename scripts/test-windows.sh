#!/usr/bin/env bash
# The Windows job: installs the mingw-w64 cross compiler and Wine if missing,
# cross-builds inkband.dll and the test programs (build/windows), checks the
# DLL's export and import tables, and runs the tests under a headless Wine
# through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS

bash scripts/install-deps.sh build windows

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
status=0
bash scripts/cross-ctest.sh windows "$build" "$wine_dir/ctest.log" || status=$?
echo "windows: exports checked; $((SECONDS - started)) s"
exit "$status"
