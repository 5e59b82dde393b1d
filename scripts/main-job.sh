#!/usr/bin/env bash
# The main job: what the project can run end to end today.
set -euo pipefail
BUILD=${BUILD:-build}
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
"$BUILD/apps/tumblix/tumblix" --headless --seconds 3 --data-dir "$data"
