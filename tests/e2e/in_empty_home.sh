#!/usr/bin/env bash
# Runs a command with HOME at a new empty folder (and no XDG or data-folder overrides), then fails if the
# command left anything there: a test keeps its files under its own temporary folder, never in the user's home.
set -uo pipefail
home=$(mktemp -d "${TMPDIR:-/tmp}/tumblix-home-XXXXXX")
trap 'rm -rf "$home"' EXIT
env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME -u TUMBLIX_DATA_DIR HOME="$home" "$@" &
child=$!
# A CTest timeout stops this script; the command (which ends its own processes on SIGTERM) goes with it.
trap 'kill -TERM $child 2>/dev/null; wait $child; rm -rf "$home"; exit 143' TERM INT
wait $child
status=$?
left=$(cd "$home" && find . -mindepth 1 | head -20)
if [ -n "$left" ]; then
    echo "error: the run wrote into the user's home folder (HOME=$home):"
    echo "$left"
    exit 1
fi
exit $status
