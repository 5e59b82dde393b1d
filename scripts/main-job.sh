#!/usr/bin/env bash
# The main job: what the project can run end to end today. Short runs on one data folder: the first creates
# and saves the profile, the second loads it back, the third finds it damaged, keeps it aside and starts anew.
set -euo pipefail
BUILD=${BUILD:-build}
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
client() { "$BUILD/apps/tumblix/tumblix" --headless --frames 30 --data-dir "$data"; }
echo "== run 1: no profile yet"
client
echo "== run 2: the saved profile"
client
echo "== run 3: a damaged profile"
printf '{"name":"Play' > "$data/playerData.data"
client
ls "$data"
