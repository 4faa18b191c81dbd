#!/usr/bin/env bash
# The whole test run, as CI runs it. Installs what is missing, then:
#   debug      the library, tools and fuzz corpora, plain
#   sanitize   the same under AddressSanitizer (leaks included) and UBSan
#   threads    the suite under ThreadSanitizer, jobs on several threads
#   windows    inkband.dll cross-built with mingw-w64, tests under Wine
#   aarch64    the library cross-built for 64-bit Arm (NEON scans), tests under qemu
#   valgrind   the API fuzzer's corpus under memcheck
#   fuzz       each libFuzzer target for a minute (clang)
#   format     clang-format over every source file
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
for preset in debug sanitize; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
bash scripts/test-threads.sh
bash scripts/test-windows.sh
bash scripts/test-aarch64.sh
echo "== valgrind"
bash scripts/valgrind.sh
echo "== fuzz"
bash scripts/fuzz.sh "${INKBAND_FUZZ_SECONDS:-60}"
echo "== format"
git ls-files '*.cpp' '*.h' '*.c' | xargs clang-format --dry-run --Werror
echo "all test jobs passed"
