#!/usr/bin/env bash
# Two clients on one data folder: the second refuses it, naming the folder and the first client's process,
# and leaves the profile as it was; once the first is killed, the kernel has let the folder go.
set -euo pipefail
client=$1
dir=$(mktemp -d)
first=
trap '[ -n "$first" ] && kill -9 $first 2>/dev/null; rm -rf "$dir"' EXIT

"$client" --headless --seconds 30 --data-dir "$dir/client" --events "$dir/first.jsonl" >"$dir/first.log" 2>&1 &
first=$!
for _ in $(seq 300); do
  grep -q '"event":"scene","name":"MainMenu"' "$dir/first.jsonl" 2>/dev/null && break
  kill -0 $first 2>/dev/null || { echo "the first client ended early"; cat "$dir/first.log"; exit 1; }
  sleep 0.1
done
grep -q '"event":"scene","name":"MainMenu"' "$dir/first.jsonl" || { echo "the first client never reached the menu"; cat "$dir/first.log"; exit 1; }
before=$(sha256sum "$dir/client/playerData.data" "$dir/client/prefs.json" 2>/dev/null; ls -l --time-style=full-iso "$dir/client")

status=0
timeout 20 "$client" --headless --seconds 5 --data-dir "$dir/client" --events "$dir/second.jsonl" >"$dir/second.log" 2>&1 || status=$?
[ "$status" = 3 ] || { echo "the second client should refuse the folder with status 3, not $status"; cat "$dir/second.log"; exit 1; }
grep -qF "tumblix: the data folder $dir/client is in use by another tumblix client (process $first); not starting" "$dir/second.log" \
  || { echo "the refusal does not name the folder and the first process"; cat "$dir/second.log"; exit 1; }
[ ! -s "$dir/second.jsonl" ] || { echo "the second client wrote events"; cat "$dir/second.jsonl"; exit 1; }
after=$(sha256sum "$dir/client/playerData.data" "$dir/client/prefs.json" 2>/dev/null; ls -l --time-style=full-iso "$dir/client")
[ "$before" = "$after" ] || { echo "the second client touched the folder"; echo "$before"; echo "$after"; exit 1; }

kill -9 $first
wait $first 2>/dev/null || true
first=
timeout 20 "$client" --headless --seconds 1 --data-dir "$dir/client" >"$dir/third.log" 2>&1 \
  || { echo "the folder stayed locked after its client was killed"; cat "$dir/third.log"; exit 1; }
echo ok
