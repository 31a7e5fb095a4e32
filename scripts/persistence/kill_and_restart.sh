#!/bin/sh
# Progress survives kill -9 and an ordinary restart: run 1 writes and is killed once its position file
# exists, run 2 reads everything back and exits normally, run 3 reads run 2's change.
# usage: kill_and_restart.sh MARROWVALE DATA_DIR SCRIPT_DIR
set -u
game="$1"; data="$2"; here="$3"
rm -rf "$data" && mkdir -p "$data"
"$game" --headless --data-dir "$data" --script "$here/write.play" > "$data.write.log" 2>&1 &
pid=$!
tries=0
while [ ! -f "$data/playerInfo.dat" ]; do
    if ! kill -0 "$pid" 2>/dev/null; then echo "the writing run ended before it was killed"; cat "$data.write.log"; exit 1; fi
    tries=$((tries + 1))
    if [ "$tries" -gt 1200 ]; then echo "no position file after 120 s"; kill -9 "$pid"; exit 1; fi
    sleep 0.1
done
kill -9 "$pid"
wait "$pid" 2>/dev/null
"$game" --headless --data-dir "$data" --script "$here/read.play" || exit 1
exec "$game" --headless --data-dir "$data" --script "$here/reread.play"
