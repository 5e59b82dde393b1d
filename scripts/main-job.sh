#!/usr/bin/env bash
# The main job: one whole match with real processes. The room server and eight headless autopilot clients
# (client 1 in a window when a display is present), each with its own data folder, meet in one room and play
# the three shows of the real maps to their verdicts. Prints one table: per client the shows played, each
# verdict, the rewards written to the profile and the bytes per second in a show; then the server's CPU time
# and memory. Ends once every client is back in the menu, or after MATCH_LIMIT seconds (default 900) with an
# error naming the client that hung.
set -euo pipefail
BUILD=${BUILD:-build}
exec python3 "$(dirname "$0")/match_run.py" --server "$BUILD/apps/tumblix-server/tumblix-server" \
  --client "$BUILD/apps/tumblix/tumblix" --clients 8 --limit "${MATCH_LIMIT:-900}" --window --check
