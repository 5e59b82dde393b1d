#!/usr/bin/env bash
# The idle-client benchmark: how many clients (hello said, in rooms of 8, pinging once a second) one
# tumblix-server holds, with its memory per client over the idle server and its CPU while they idle.
# Usage: bench/net/idle_clients.sh BUILD_DIR [CLIENTS...]   (default 1000 2000 4000)
set -euo pipefail
build=${1:-build}
shift || true
[ $# -gt 0 ] && counts=("$@") || counts=(1000 2000 4000)
server=$build/apps/tumblix-server/tumblix-server
gen=$build/bench/net/bench_idle_clients
seconds=10
hz=$(getconf CLK_TCK)
dir=$(mktemp -d)
trap 'kill $pid $gpid 2>/dev/null; rm -rf "$dir"' EXIT
pid= gpid=
rss() { awk '/VmRSS/ {print $2}' "/proc/$1/status"; }
cpu() { awk '{print $14 + $15}' "/proc/$1/stat"; }
for n in "${counts[@]}"; do
  log=$dir/server-$n.log
  "$server" --port 0 --db "$dir/backend-$n.sqlite3" >"$log" &
  pid=$!
  for _ in $(seq 100); do grep -q 'listening on UDP port' "$log" && break; sleep 0.05; done
  port=$(sed -n 's/.*listening on UDP port \([0-9]*\).*/\1/p' "$log")
  sleep 0.5
  idle=$(rss $pid)
  out=$dir/clients-$n.txt
  "$gen" "$port" "$n" "$seconds" >"$out" &
  gpid=$!
  for _ in $(seq 1200); do grep -q '^ready' "$out" && break; sleep 0.05; done
  if ! grep -q '^ready' "$out"; then echo "$n clients: not all got in"; kill $gpid $pid; exit 1; fi
  sleep 1
  c0=$(cpu $pid); t0=$(date +%s.%N)
  sleep $((seconds - 2))
  c1=$(cpu $pid); t1=$(date +%s.%N)
  full=$(rss $pid)
  wait $gpid
  kill -TERM $pid; wait $pid || true
  awk -v n="$n" -v idle="$idle" -v full="$full" -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" -v hz="$hz" \
    -v ready="$(awk '/^ready/ {print $3}' "$out")" 'BEGIN {
      printf "%5d clients: in rooms after %5d ms, server RSS %6d KB idle, %6d KB loaded, %.2f KB per client, CPU %.1f%%\n",
        n, ready, idle, full, (full - idle) / n, 100 * (c1 - c0) / hz / (t1 - t0) }'
done
