#!/usr/bin/env bash
# The main job: what the project can run end to end today. Two short runs on one data folder: the first
# creates and saves the profile, the second loads it back.
set -euo pipefail
BUILD=${BUILD:-build}
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
for run in 1 2; do
  echo "== run $run"
  "$BUILD/apps/tumblix/tumblix" --headless --frames 30 --data-dir "$data"
done
