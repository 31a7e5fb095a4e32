#!/usr/bin/env bash
# The soak bot for hours: random taps, walks, drives and scene changes under the sanitizers; fails on a
# crash or when the live heap grows by 5% or more after warm-up.
#   tools/soak.sh [SECONDS] [SEED]     (default 2 hours, seed 1)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-7200}
seed=${2:-1}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen
cmake --preset clang >/dev/null
cmake --build --preset clang -j "$(nproc)" --target marrowvale
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'services scripted\nsoak %s\n' "$seconds" > "$work/soak.play"
build/clang/marrowvale --headless --seed "$seed" --data-dir "$work/data" --script "$work/soak.play" \
    > "$work/soak.log" 2>&1 || { tail -50 "$work/soak.log"; exit 1; }
grep -E '^(soak:|.*passed)' "$work/soak.log"
