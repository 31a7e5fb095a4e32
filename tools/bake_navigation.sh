#!/bin/sh
# Bakes the walkable surfaces of the city and the interiors into content/navcache, so a fresh install never
# builds one at first start. Run after citygen (or any change to a scene's static colliders):
# tools/bake_navigation.sh [BUILD_DIR]
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/dev}
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
rm -f "$root"/content/navcache/*.navcache
for scene in City ToGarage ToHome ToPolice ToExam; do
  SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen "$build/marrowvale" --headless --data-dir "$data" --scene $scene \
    --frames 3 | grep '^navigation:'
done
mkdir -p "$root/content/navcache"
cp "$data"/navcache/*.navcache "$root/content/navcache/"
ls -l "$root"/content/navcache/
