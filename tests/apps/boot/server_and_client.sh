#!/usr/bin/env bash
# tumblix-server on a free port and a headless client against it: the client signs in over HTTP, creates
# its profile and opens the menu, which alone does not connect to the rooms; a second start reuses the
# sign-in, writes nothing, and its lobby connects over ENet once opened (by the autopilot, which looks for no
# room here and so ends the run with status 1).
set -euo pipefail
server=$1 client=$2
dir=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; rm -rf "$dir"' EXIT

source "$(dirname "$0")/../../../scripts/server-lib.sh"
start_server "$server" "$dir"
grep -q "backend on TCP port $port," "$dir/server.log" || { echo "the backend is not on the rooms' port"; cat "$dir/server.log"; exit 1; }

run() {
  local name=$1 status=0 want=${2:-0}
  shift 2 || shift
  "$client" --headless --seconds 3 --server "127.0.0.1:$port" --data-dir "$dir/client" --events "$dir/$name.jsonl" "$@" \
    >"$dir/$name.log" 2>&1 || status=$?
  [ "$status" = "$want" ] || { echo "the $name client run exited with $status, not $want"; cat "$dir/$name.log"; exit 1; }
}
expect() { grep -qF -- "$2" "$dir/$1" || { echo "$1 lacks: $2"; cat "$dir/$1"; exit 1; }; }

run first
expect first.jsonl '"event":"scene","name":"MainMenu"'
! grep -q '"event":"connected"' "$dir/first.jsonl" || { echo "the menu connected before its lobby was opened"; exit 1; }
expect first.log 'Signed in as: '
[ "$(grep -c '"event":"profile-saved"' "$dir/first.jsonl")" = 7 ] || { echo "the first start should save once per costume part"; cat "$dir/first.jsonl"; exit 1; }
[ ! -e "$dir/client/backend.sqlite3" ] || { echo "the client ran its own backend"; exit 1; }
[ "$(stat -c %a "$dir/client/backend-signin.json")" = 600 ] || { echo "the sign-in file is not owner-only"; exit 1; }
id=$(sed -n 's/.*Signed in as: \([0-9a-f]*\).*/\1/p' "$dir/first.log")

run second 1 --autopilot --autopilot-search-when "$dir/never"
expect second.jsonl '"event":"scene","name":"MainMenu"'
expect second.jsonl '"event":"connected"'
expect second.log "Signed in as: $id"
! grep -q '"event":"profile-saved"' "$dir/second.jsonl" || { echo "a later start wrote the profile"; exit 1; }
grep -q "$(sed -n 's/.*"token":"\([0-9a-f]*\)".*/\1/p' "$dir/client/backend-signin.json")" "$dir"/*.log "$dir"/*.jsonl \
  && { echo "a token reached a log"; exit 1; }

kill -TERM $pid
wait $pid
pid=
expect server.log 'tumblix-server: stopped'
echo ok
