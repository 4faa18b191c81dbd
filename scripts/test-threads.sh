#!/usr/bin/env bash
# Runs the test suite under ThreadSanitizer: first the test that runs jobs on
# several threads at once, then every other test, in build/tsan.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

cmake --preset thread >/dev/null
cmake --build --preset thread -j "$(nproc)" --target inkband_tests
tests=build/tsan/tests/inkband_tests

# halt_on_error: the first race report fails the run.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
echo "== threads (ThreadSanitizer)"
"$tests" --gtest_filter='ThreadTest.*' --gtest_brief=1
echo "== whole suite (ThreadSanitizer)"
"$tests" --gtest_brief=1
echo "threads: ThreadSanitizer clean"
