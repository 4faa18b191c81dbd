#!/usr/bin/env bash
# Runs the tests under ThreadSanitizer in build/tsan: first the test that runs
# jobs on several threads at once, then every test through CTest (the
# random-job test and the fuzz corpus replays included). The thread test
# preset leaves out the install test: a C program does not link the
# TSan-instrumented static page library without the C++ runtime.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh build test cups app

cmake --preset thread >/dev/null
cmake --build --preset thread -j "$(nproc)"

# halt_on_error: the first race report fails the run.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
echo "== threads (ThreadSanitizer)"
build/tsan/tests/inkband_tests --gtest_filter='ThreadTest.*' --gtest_brief=1
echo "== every test (ThreadSanitizer)"
ctest --preset thread -j "$(nproc)"
echo "threads: ThreadSanitizer clean"
