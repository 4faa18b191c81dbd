#!/usr/bin/env bash
# The main job: installs what building and running the tool needs (the
# `build` list of scripts/install-deps.sh), builds the library and the
# `inkband` tool in build/release and runs the tool in the current directory
# with the arguments given. Without arguments it prints the built-in sample
# page into sample.prn (the printer command stream) and sample.png (its
# preview, decoded from the stream), and lists what the stream holds.
# `bash scripts/demo.sh --help` shows the commands. Afterwards
# `cmake --install build/release --prefix DIR` installs the library and tool.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh" build

log="$(mktemp)"
trap 'rm -f "$log"' EXIT
echo "building inkband ..." >&2
# The release preset without the tests, fuzzers and benchmarks, whose
# packages the test command installs.
if ! (cd "$root" &&
  cmake --preset release -DINKBAND_BUILD_TESTS=OFF -DINKBAND_BUILD_FUZZ=OFF -DINKBAND_BUILD_BENCH=OFF &&
  cmake --build --preset release -j "$(nproc)") >"$log" 2>&1; then
  cat "$log" >&2
  echo "demo: the build failed" >&2
  exit 1
fi
rm -f "$log"
exec "$root/build/release/tools/cli/inkband" "$@"
