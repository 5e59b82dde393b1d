#!/usr/bin/env bash
# pgo-train.sh BUILD JOBS PROFILE: trains the profile that the optimised build in BUILD reads. It builds the
# physics, motor, ragdoll and character benchmarks with instrumentation (in BUILD/pgo-train), runs each briefly,
# and leaves their counts in the folder PROFILE (an absolute path). The course benchmark, which times the show
# step, is not trained on.
# A failed training leaves no profile, and the build goes on without one (it says so).
set -uo pipefail
cd "$(dirname "$0")/.."
build=$1
jobs=$2
profile=$3
train="$build/pgo-train"
log="$build/pgo-train.log"
mkdir -p "$build"
: >"$log"
run() {
  if ! "$@" >>"$log" 2>&1; then
    tail -n 20 "$log" >&2
    rm -rf "$profile"
    echo "warning: profile training failed: $*; building without a profile (the whole log: $log)" >&2
    exit 0
  fi
}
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
