#!/usr/bin/env bash
# Kills the game with SIGKILL at random instants while it saves every frame, then checks what a restart
# would find: the store's integrity, the position file's checksum, and counters that never go backwards.
#   tools/kill_campaign.sh [RUNS] [BUILD_DIR]     (default 1000 runs, build/dev)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-1000}
build=${2:-build/dev}
game=$build/marrowvale
check=$build/scripts/kill_check
[ -x "$game" ] && [ -x "$check" ] || { echo "build $build first (cmake --build --preset dev)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data=$work/data
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen
money=0 x=0 losses=0 stale=0 killedSaving=0
for ((run = 1; run <= runs; run++)); do
    # Each run counts on from what the last check read, so a counter that goes back is a loss.
    start=$(( (money > x ? money : x) + 1 ))
    { echo "services scripted"; echo "frames 2"
      for ((i = start; i < start + 5000; i++)); do
          echo "set type:Save.money $i"; echo "set SceneReturn:SaveSystem.pos [$i, 0, 0]"
          echo "call SceneReturn:SaveSystem.Save"; echo "frames 1"
      done; } > "$work/write.play"
    "$game" --headless --data-dir "$data" --script "$work/write.play" > "$work/run.log" 2>&1 &
    pid=$!
    # A random instant from just after the start to well into the saving.
    sleep "$(awk -v s="$RANDOM" 'BEGIN { srand(s); printf "%.3f", 0.05 + rand() * 1.5 }')"
    if kill -0 "$pid" 2>/dev/null; then killedSaving=$((killedSaving + 1)); fi
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    if ! out=$("$check" "$data" "$money" "$x"); then
        losses=$((losses + 1))
        echo "run $run: $out"
    fi
    read -r money x tmp < <(sed -n 's/^money=\([0-9-]*\) x=\([0-9-]*\) tmp=\([0-9]*\)$/\1 \2 \3/p' <<< "$out")
    [ "$tmp" -gt 0 ] && stale=$((stale + 1))
done
echo "kill campaign: $runs kills ($killedSaving while running), $losses losses, last counters money $money position $x," \
     "stale .tmp files after $stale kills"
[ "$losses" -eq 0 ]
