#!/usr/bin/env bash
# The backend-front benchmark: sign-ins (kept credentials) and day checks answered per second by one
# tumblix-server whose threads all share one core, with CLIENTS kept-alive HTTP clients.
# Usage: bench/startup/backend_load.sh BUILD_DIR [CLIENTS] [SECONDS] [CORE]   (default 1000 10 0)
set -euo pipefail
build=${1:-build}
clients=${2:-1000}
seconds=${3:-10}
core=${4:-0}
server=$build/apps/tumblix-server/tumblix-server
gen=$build/bench/startup/bench_backend_load
dir=$(mktemp -d)
trap 'kill $pid 2>/dev/null || true; rm -rf "$dir"' EXIT
"$gen" prepare "$dir/backend.sqlite3" "$clients" "$dir/tokens"
taskset -c "$core" "$server" --port 0 --db "$dir/backend.sqlite3" >"$dir/server.log" &
pid=$!
for _ in $(seq 100); do grep -q 'backend on TCP port' "$dir/server.log" && break; sleep 0.05; done
port=$(sed -n 's/.*backend on TCP port \([0-9]*\).*/\1/p' "$dir/server.log")
[ -n "$port" ] || { echo "the server did not start"; cat "$dir/server.log"; exit 1; }
# The load generator on the other cores.
taskset -c "$(( (core + 1) % $(nproc) ))-$(( $(nproc) - 1 ))" "$gen" run "$port" "$dir/tokens" "$seconds"
echo "server RSS $(awk '/VmRSS/ {print $2}' /proc/$pid/status) KB, peak $(awk '/VmHWM/ {print $2}' /proc/$pid/status) KB"
