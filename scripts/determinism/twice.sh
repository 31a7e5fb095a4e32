#!/bin/sh
# Plays write.play with seed A and expect.play with seed B in one folder; the second run fails naming the
# first field whose value differs.
# usage: twice.sh MARROWVALE DIR SCRIPT_DIR SEED_A SEED_B
set -u
game="$1"; dir="$2"; here="$3"
rm -rf "$dir" && mkdir -p "$dir" && cd "$dir" || exit 1
"$game" --headless --seed "$4" --data-dir "$dir/a" --script "$here/write.play" > a.log 2>&1 || { cat a.log; exit 1; }
grep "^state:" a.log
exec "$game" --headless --seed "$5" --data-dir "$dir/b" --script "$here/expect.play"
