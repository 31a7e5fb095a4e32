#!/bin/sh
# Ten minutes of simulated random play, twice with one seed: the world's state must match field for field.
# usage: tools/determinism.sh [SECONDS] [BUILD_DIR]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
seconds="${1:-600}"; build="${2:-$here/build/release}"
exec sh "$here/scripts/determinism/twice.sh" "$build/marrowvale" "$build/play-data/determinism-long" \
  "$here/scripts/determinism" 7 7 "$seconds"
