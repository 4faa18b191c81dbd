#!/usr/bin/env bash
# Fuzzes every target for a while: builds the fuzzers with libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer (clang) in build/fuzz-clang,
# then runs each for SECONDS seconds (default 60) on one core, starting from
# its seed corpus, and reports the executions per fuzzer.
#
#   scripts/fuzz.sh [SECONDS] [FUZZER...]
#
# Needs clang and libFuzzer (Debian: clang, libclang-rt-14-dev). Warnings do
# not stop this build: the debug and sanitize builds judge them. New inputs
# go to build/fuzz-clang/corpus/<fuzzer>, never into the seed corpus; a
# failing input is written to build/fuzz-clang/crashes/<fuzzer>/ and the
# script exits with status 1 after running every fuzzer.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
fuzzers=("$@")
[ ${#fuzzers[@]} -eq 0 ] && fuzzers=(api_fuzzer decoder_fuzzer row_encoder_fuzzer image_fuzzer)

cc=${CC:-clang}
cxx=${CXX:-clang++}
if ! command -v "$cxx" >/dev/null; then
  echo "fuzz.sh: $cxx not found (install clang and libclang-rt-14-dev)" >&2
  exit 2
fi

build=build/fuzz-clang
flags="-g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all"
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE= \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DINKBAND_BUILD_TESTS=OFF -DINKBAND_BUILD_TOOLS=ON -DINKBAND_BUILD_FUZZ=ON -DINKBAND_WERROR=OFF \
  -DINKBAND_FUZZ_ENGINE=libfuzzer >/dev/null
cmake --build "$build" -j 2 --target "${fuzzers[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

failed=()
summary=()
for fuzzer in "${fuzzers[@]}"; do
  corpus=$build/corpus/$fuzzer
  crashes=$build/crashes/$fuzzer
  log=$build/$fuzzer.log
  mkdir -p "$corpus" "$crashes"
  echo "== $fuzzer: $seconds s"
  status=0
  "$build/fuzz/$fuzzer" "$corpus" "fuzz/corpus/$fuzzer" \
    -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2560 -print_final_stats=1 \
    -artifact_prefix="$crashes/" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  grep -E '^Done [0-9]+ runs' "$log" || true
  if [ "$status" -ne 0 ]; then
    failed+=("$fuzzer")
    grep -E 'ERROR|property broken|SUMMARY|Test unit written' "$log" | head -n 20 >&2 || true
    summary+=("$fuzzer: FAILED after ${runs:-?} executions, see $log")
  else
    summary+=("$fuzzer: ${runs:-?} executions in $seconds s")
  fi
done

echo "== summary"
printf '%s\n' "${summary[@]}"
[ ${#failed[@]} -eq 0 ]
