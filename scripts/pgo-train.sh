#!/usr/bin/env bash
# pgo-train.sh BUILD JOBS: trains the profile that the optimised build in BUILD reads. It builds the physics,
# motor, ragdoll and character benchmarks with instrumentation (in BUILD/pgo-train), runs each briefly, and
# leaves their counts in BUILD/pgo-profile. The course benchmark, which times the show step, is not trained on.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
jobs=$2
train="$build/pgo-train"
profile="$(realpath -m "$build")/pgo-profile"
log="$build/pgo-train.log"
mkdir -p "$build"
run() {
  if ! "$@" >>"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "error: profile training failed: $*  (the whole log: $log)" >&2
    exit 1
  fi
}
: >"$log"
echo "pgo: training the profile (log: $log)"
run cmake -S . -B "$train" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTUMBLIX_BENCH=ON \
  -DTUMBLIX_PROFILE_USE= -DTUMBLIX_PROFILE_GENERATE="$profile"
benches=(physics/bench_physics_step motor/bench_motor ragdoll/bench_ragdoll character/bench_character)
run cmake --build "$train" -j "$jobs" --target "${benches[@]##*/}"
# Counts add up across runs: an older build's would be mixed in with these.
rm -rf "$profile"
for b in "${benches[@]}"; do
  run "$train/bench/$b" --benchmark_min_time=0.2
done
