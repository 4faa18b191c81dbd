#!/usr/bin/env bash
# Fault injection: applies each small fault of a list (scripts/mutations.txt)
# to the library sources, one at a time, in a scratch copy of this tree,
# builds the debug tests there and runs them, and reports every fault the
# suite lets through. The tree itself is never touched. Not part of CI
# (scripts/test.sh): each fault costs a rebuild. Run it after changing the
# tests or the checks they guard.
#
#   scripts/mutate.sh [list] [pattern]
#
# Lines of the list: "file ## sed expression ## what the fault is"; file is a
# bare file name under src/, found wherever it lives; '#' starts a comment.
# A pattern keeps only the lines whose description matches it (grep -E).
# Exit status: 0 when the suite caught every fault, 1 otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

list=$(realpath "${1:-scripts/mutations.txt}")
pattern=${2:-.}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/inkband-mutate.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# The tree as it is now, uncommitted changes included; no build directories.
git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf - | tar -xf - -C "$scratch"
build=$scratch/build
targets=(inkband_tests inkband_stream_tests api_fuzzer decoder_fuzzer row_encoder_fuzzer)
cmake -S "$scratch" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DINKBAND_BUILD_BENCH=OFF >/dev/null

# Builds the tests and runs them; succeeds when every test passes.
run_suite() {
  cmake --build "$build" -j 2 --target "${targets[@]}" >"$scratch/build.log" 2>&1 || return 2
  : >"$scratch/run.log"
  # A child shell reports a crash into the log, not onto the terminal.
  run() { bash -c '"$@"; exit $?' run "$@" >>"$scratch/run.log" 2>&1; }
  run "$build/tests/inkband_tests" --gtest_brief=1 || return 1
  run "$build/tests/inkband_stream_tests" --gtest_brief=1 || return 1
  for fuzzer in api_fuzzer decoder_fuzzer row_encoder_fuzzer; do
    run "$build/fuzz/$fuzzer" "$scratch/fuzz/corpus/$fuzzer" || return 1
  done
}

echo "== the suite without faults"
if ! run_suite; then
  echo "the suite fails without any fault: see a plain debug build" >&2
  exit 2
fi

survived=0
caught=0
while IFS= read -r line; do
  [[ -z "${line// /}" || "$line" == \#* ]] && continue
  file=$(sed 's/ *## .*//' <<<"$line")
  expression=$(sed 's/^[^#]*## \(.*\) ## .*$/\1/' <<<"$line")
  what=$(sed 's/.* ## //' <<<"$line")
  grep -Eq -- "$pattern" <<<"$what" || continue
  path=$(cd "$scratch" && find src -name "$file" | head -n 1)
  if [[ -z "$path" ]]; then
    echo "NO FILE   $file: $what"
    survived=$((survived + 1))
    continue
  fi
  cp "$scratch/$path" "$scratch/original"
  sed -i -e "$expression" "$scratch/$path"
  if cmp -s "$scratch/$path" "$scratch/original"; then
    echo "NO MATCH  $path: $what"
    survived=$((survived + 1))
    continue
  fi
  set +e
  run_suite
  status=$?
  set -e
  case $status in
    0)
      echo "SURVIVED  $path: $what"
      survived=$((survived + 1))
      ;;
    1)
      echo "caught    $path: $what ($(grep -m1 -E '^\[  FAILED  \]|property broken|Aborted|Segmentation|failed' "$scratch/run.log" || echo 'a run failed'))"
      caught=$((caught + 1))
      ;;
    *)
      echo "NO BUILD  $path: $what"
      survived=$((survived + 1))
      ;;
  esac
  cp "$scratch/original" "$scratch/$path"
done <"$list"

echo "== $caught caught, $survived not"
[[ $survived -eq 0 ]]
