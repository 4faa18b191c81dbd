#!/usr/bin/env bash
# The test run, as CI runs it: the named jobs in the order given, all of them
# by default. Each job installs what it needs (scripts/install-deps.sh) and
# the run stops at the first job that fails.
#
#   scripts/test.sh [JOB...]
#
#   debug      the library, tools, tests and fuzz corpora, plain
#   sanitize   the same under AddressSanitizer (leaks included) and UBSan
#   threads    the tests under ThreadSanitizer, jobs on several threads first
#   windows    inkband.dll cross-built with mingw-w64, tests under Wine
#   aarch64    the library cross-built for 64-bit Arm (NEON scans), tests under qemu
#   valgrind   the API fuzzer's corpus under memcheck
#   fuzz       each libFuzzer target for a minute (clang; INKBAND_FUZZ_SECONDS)
#   format     clang-format over every source file
set -euo pipefail
cd "$(dirname "$0")/.."

all_jobs=(debug sanitize threads windows aarch64 valgrind fuzz format)

usage() {
  echo "usage: scripts/test.sh [JOB...]"
  echo "jobs: ${all_jobs[*]} (all of them when none is named)"
}

for job in "$@"; do
  case " ${all_jobs[*]} " in
    *" $job "*) ;;
    *)
      if [ "$job" = -h ] || [ "$job" = --help ]; then
        usage
        exit 0
      fi
      echo "test.sh: unknown job '$job'" >&2
      usage >&2
      exit 2
      ;;
  esac
done
[ $# -eq 0 ] && set -- "${all_jobs[@]}"

cpus=$(nproc)
run_job() {
  case $1 in
    debug | sanitize)
      bash scripts/install-deps.sh build test cups app
      cmake --preset "$1" >/dev/null
      cmake --build --preset "$1" -j "$cpus"
      ctest --preset "$1" -j "$cpus"
      ;;
    threads) bash scripts/test-threads.sh ;;
    windows) bash scripts/test-windows.sh ;;
    aarch64) bash scripts/test-aarch64.sh ;;
    valgrind)
      bash scripts/install-deps.sh build test valgrind
      bash scripts/valgrind.sh
      ;;
    fuzz)
      bash scripts/install-deps.sh build fuzz
      bash scripts/fuzz.sh "${INKBAND_FUZZ_SECONDS:-60}"
      ;;
    format)
      bash scripts/install-deps.sh format
      git ls-files '*.cpp' '*.h' '*.c' | xargs clang-format --dry-run --Werror
      ;;
  esac
}

for job in "$@"; do
  echo "== $job"
  run_job "$job"
done
echo "test jobs passed: $*"
