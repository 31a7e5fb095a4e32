#!/bin/sh
# Plays write.play with seed A and expect.play with seed B in one folder, each for SECONDS of simulated random
# play (default 120); the second run fails naming the first field whose value differs.
# usage: twice.sh MARROWVALE DIR SCRIPT_DIR SEED_A SEED_B [SECONDS]
set -u
game="$1"; dir="$2"; here="$3"; seconds="${6:-120}"
rm -rf "$dir" && mkdir -p "$dir" && cd "$dir" || exit 1
for play in write expect; do
  sed "s/^soak [0-9]* simulated/soak $seconds simulated/" "$here/$play.play" > "$dir/$play.play"
done
"$game" --headless --seed "$4" --data-dir "$dir/a" --script "$dir/write.play" > a.log 2>&1 || { cat a.log; exit 1; }
grep "^state:" a.log
exec "$game" --headless --seed "$5" --data-dir "$dir/b" --script "$dir/expect.play"
