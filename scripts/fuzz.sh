#!/usr/bin/env bash
# fuzz.sh SECONDS: builds the libFuzzer targets with clang in build-fuzz and runs each for SECONDS.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTUMBLIX_FUZZ=ON -DTUMBLIX_BENCH=OFF \
  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" >/dev/null
targets=(fuzz_net_server)
cmake --build "$build" -j "${JOBS:-4}" --target "${targets[@]}"
for t in "${targets[@]}"; do
  corpus="fuzz-corpus/$t"
  mkdir -p "$corpus"
  seeds="fuzz/seeds/$t"
  echo "fuzz: $t for ${seconds}s"
  dict="fuzz/$t.dict"
  "$build/fuzz/$t" -max_total_time="$seconds" -max_len=16384 -len_control=0 -timeout=10 \
    $( [ -f "$dict" ] && echo "-dict=$dict" ) -print_final_stats=1 -artifact_prefix="fuzz-corpus/$t-" \
    "$corpus" $( [ -d "$seeds" ] && echo "$seeds" ) 2>&1 | tail -n 40
done
