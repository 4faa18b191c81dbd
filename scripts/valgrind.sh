#!/usr/bin/env bash
# Replays the API fuzzer's seed corpus once under valgrind memcheck: every
# entry point in every order, failing allocations included, without the
# sanitizers' instrumentation. Any invalid access, use of an uninitialised
# value or leak fails the run. Builds in its own directory, build/fuzz
# (the debug preset); needs valgrind (Debian: valgrind).
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v valgrind >/dev/null; then
  echo "valgrind.sh: valgrind not found (install valgrind)" >&2
  exit 2
fi

build=build/fuzz
cmake --preset debug -B "$build" >/dev/null
cmake --build "$build" -j 2 --target api_fuzzer

valgrind --tool=memcheck --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect,possible \
  --track-origins=yes --quiet \
  "$build/fuzz/api_fuzzer" fuzz/corpus/api_fuzzer
