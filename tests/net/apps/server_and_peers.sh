#!/usr/bin/env bash
# tumblix-server on a free port, two scripted peers meeting in a room, then a clean stop on SIGTERM.
set -euo pipefail
server=$1 peer=$2
dir=$(mktemp -d)
trap 'kill $pid 2>/dev/null || true; rm -rf "$dir"' EXIT

"$server" --port 0 --max-rooms 4 --db "$dir/backend.sqlite3" >"$dir/server.log" &
pid=$!
for _ in $(seq 100); do grep -q 'listening on UDP port' "$dir/server.log" && break; sleep 0.05; done
port=$(sed -n 's/.*listening on UDP port \([0-9]*\).*/\1/p' "$dir/server.log")
[ -n "$port" ] || { echo "server did not start"; cat "$dir/server.log"; exit 1; }

"$peer" --port "$port" --nick A join-or-create:Room_ID_7 'room-props:{"SHOW1":2}' wait-players:2 \
  'call:1:PassedShow:2' --linger 300 >"$dir/a.log" &
a=$!
# B looks for a room only once A has made it.
for _ in $(seq 200); do grep -q '"event":"created"' "$dir/a.log" && break; sleep 0.05; done
grep -q '"event":"created"' "$dir/a.log" || { echo "A made no room"; cat "$dir/a.log"; exit 1; }
"$peer" --port "$port" --nick B join-random 'player-props:{"SP":true,"v":[[1,2,3]]}' --linger 600 >"$dir/b.log"
wait $a

expect() { grep -qF -- "$2" "$dir/$1" || { echo "$1 lacks: $2"; cat "$dir/$1"; exit 1; }; }
expect a.log '"event":"created","room":"Room_ID_7"'
expect a.log '"actor":2,"event":"player-props","props":{"SP":true,"v":[[1.0,2.0,3.0]]}'
expect b.log '"props":{"SHOW1":2},"room":"Room_ID_7"'
expect b.log '"event":"call","name":"PassedShow","reliable":true,"sender":1'
"$peer" --port "$port" --version 0 >"$dir/old.log" && { echo "old client was let in"; exit 1; }
expect old.log '"cause":"VersionMismatch"'

kill -TERM $pid
wait $pid
expect server.log 'tumblix-server: stopped'
echo ok
