#!/usr/bin/env bash
# The main job: installs what is missing, builds, and runs the example.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target first_page >/dev/null
./build/release/examples/first_page "$@"
