#!/usr/bin/env bash
# Boot to menu: from the client's process start to the menu scene's load, against a local tumblix-server,
# RUNS times (first run a first start, the others later starts on the same data folder). Prints each run
# and the median in milliseconds.
#   bench/startup/boot_to_menu.sh [build] [runs]
set -euo pipefail
BUILD=${1:-build}
RUNS=${2:-20}
dir=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; rm -rf "$dir"' EXIT

source "$(dirname "$0")/../../scripts/server-lib.sh"
start_server "$BUILD/apps/tumblix-server/tumblix-server" "$dir"

times=()
for run in $(seq "$RUNS"); do
    events="$dir/events-$run.jsonl"
    : >"$events"
    start=$(date +%s%N)
    "$BUILD/apps/tumblix/tumblix" --headless --seconds 10 --server "127.0.0.1:$port" --data-dir "$dir/client" \
        --events "$events" >"$dir/client-$run.log" 2>&1 &
    client=$!
    until grep -q '"name":"MainMenu"' "$events" 2>/dev/null; do
        kill -0 $client 2>/dev/null || { echo "run $run: the client stopped before the menu"; cat "$dir/client-$run.log"; exit 1; }
        sleep 0.002
    done
    end=$(date +%s%N)
    kill -TERM $client 2>/dev/null || true
    wait $client || true
    ms=$(( (end - start) / 1000000 ))
    times+=("$ms")
    echo "run $run: ${ms} ms"
done
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}')
echo "boot to menu, median of $RUNS: ${median} ms (goal: at most 1100 ms)"
