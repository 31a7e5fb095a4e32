#!/bin/sh
# Bakes the city's walkable surface into content/navcache, so a fresh install never builds it at first start.
# Run after citygen (or any change to the city's static colliders): tools/bake_navigation.sh [BUILD_DIR]
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/dev}
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
rm -f "$root"/content/navcache/*.navcache
SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen "$build/marrowvale" --headless --data-dir "$data" --scene City \
  --frames 3 | grep '^navigation:'
mkdir -p "$root/content/navcache"
cp "$data"/navcache/*.navcache "$root/content/navcache/"
ls -l "$root"/content/navcache/
