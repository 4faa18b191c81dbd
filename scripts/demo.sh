#!/usr/bin/env bash
# The main job: installs what is missing, builds the `inkband` tool and runs
# it in the current directory with the arguments given. Without arguments it
# prints the built-in sample page into sample.prn (the printer command
# stream) and sample.png (its preview, decoded from the stream), and lists
# what the stream holds. `bash scripts/demo.sh --help` shows the commands.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"

log="$(mktemp)"
trap 'rm -f "$log"' EXIT
echo "building inkband ..." >&2
if ! (cd "$root" && cmake --preset release && cmake --build --preset release -j "$(nproc)" --target inkband_cli) \
    >"$log" 2>&1; then
  cat "$log" >&2
  echo "demo: the build failed" >&2
  exit 1
fi
exec "$root/build/release/tools/cli/inkband" "$@"
