#!/usr/bin/env bash
# Sets up, builds and opens the bundled example song.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target qlplayer-cli
build/release/src/qlplayer-cli info "${1:-examples/old-hundredth.qlc}"
