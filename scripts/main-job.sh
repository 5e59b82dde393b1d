#!/usr/bin/env bash
# The main job: what the project can run end to end today.
#  1. The client, headless, three short runs on one data folder: the first creates and saves the profile,
#     the second loads it back, the third finds it damaged, keeps it aside and starts anew.
#  2. The room server on a free port with two scripted peers that meet in a room, write properties and
#     send a call, each printing what it receives; then the server stops on SIGTERM.
set -euo pipefail
BUILD=${BUILD:-build}
data=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; rm -rf "$data"' EXIT

client() { "$BUILD/apps/tumblix/tumblix" --headless --frames 30 --data-dir "$data"; }
echo "== client run 1: no profile yet"
client
echo "== client run 2: the saved profile"
client
echo "== client run 3: a damaged profile"
printf '{"name":"Play' > "$data/playerData.data"
client
ls "$data"

echo "== room server and two scripted peers"
"$BUILD/apps/tumblix-server/tumblix-server" --port 0 --max-rooms 16 --db "$data/server/backend.sqlite3" >"$data/server.log" &
pid=$!
for _ in $(seq 100); do grep -q 'listening on UDP port' "$data/server.log" && break; sleep 0.05; done
port=$(sed -n 's/.*listening on UDP port \([0-9]*\).*/\1/p' "$data/server.log")
[ -n "$port" ] || { echo "the server did not start"; cat "$data/server.log"; exit 1; }
peer="$BUILD/apps/tumblix-peer/tumblix-peer"
"$peer" --port "$port" --nick A join-or-create:Room_ID_1 'room-props:{"SHOW1":2,"SHOW2":0,"SHOW3":1}' \
  wait-players:2 'call:1:PassedShow:2' --linger 300 >"$data/a.log" &
a=$!
"$peer" --port "$port" --nick B wait:200 join-random 'player-props:{"C1":3,"SP":false}' --linger 600 >"$data/b.log"
wait $a
echo "-- peer A saw:"; cat "$data/a.log"
echo "-- peer B saw:"; cat "$data/b.log"
kill -TERM $pid
wait $pid || true
pid=
echo "-- server log:"; cat "$data/server.log"
