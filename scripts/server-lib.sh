# Sourced by the scripts that need a tumblix-server: start_server BINARY DIR starts one on a free port with
# its backend database in DIR, waits until both its ports are up, and sets `pid` and `port`.
start_server() {
    local server=$1 dir=$2
    "$server" --port 0 --db "$dir/server/backend.sqlite3" >"$dir/server.log" &
    pid=$!
    for _ in $(seq 100); do grep -q 'backend on TCP port' "$dir/server.log" && break; sleep 0.05; done
    port=$(sed -n 's/.*listening on UDP port \([0-9]*\).*/\1/p' "$dir/server.log")
    [ -n "$port" ] || { echo "the server did not start"; cat "$dir/server.log"; return 1; }
}
