#!/usr/bin/env bash
# load_curve.sh SERVER RECORDING [RUNS] [ROOMS...]: bench_load_rooms at each room count RUNS times (default 5;
# rooms default 50 150 300 500), the server pinned to SERVER_CPU (default 14) and the load clients to
# CLIENT_CPUS (default 3-12); prints each run and the median server CPU and unreliable loss per room count.
set -euo pipefail
here=$(dirname "$0")
bench=${BENCH:-$here/../../build/bench/net/bench_load_rooms}
server=$1 recording=$2 runs=${3:-5}
shift $(( $# >= 3 ? 3 : $# ))
rooms=("$@")
[ ${#rooms[@]} -gt 0 ] || rooms=(50 150 300 500)
for n in "${rooms[@]}"; do
  cpus=() losses=()
  for ((i = 0; i < runs; i++)); do
    line=$("$bench" --server "$server" --recording "$recording" --rooms "$n" --seconds "${SECONDS_MEASURED:-10}" \
      --threads "${THREADS:-10}" --server-cpu "${SERVER_CPU:-14}" --client-cpus "${CLIENT_CPUS:-3-12}" \
      ${SERVER_ARGS:-} | grep '^rooms')
    echo "$line"
    cpus+=("$(sed -E 's/.*server CPU ([0-9.]+)%.*/\1/' <<<"$line")")
    losses+=("$(sed -E 's/.*unreliable \(([0-9.]+)%\).*/\1/' <<<"$line")")
  done
  median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
  echo "== $n rooms: median server CPU $(median "${cpus[@]}")% of a core, median unreliable loss $(median "${losses[@]}")%"
done
