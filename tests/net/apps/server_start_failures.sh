#!/usr/bin/env bash
# tumblix-server that cannot start its backend exits at once with status 1 and a line saying why, and serves
# nothing meanwhile: a TCP port taken by another program, a database file that is not one, a database folder
# it may not write.
set -euo pipefail
server=$1
dir=$(mktemp -d)
holder=
trap 'kill $holder 2>/dev/null || true; rm -rf "$dir"' EXIT

# A TCP listener on a free port, held for the test. The server takes the same number on UDP first, so the
# number must be free on UDP as well: any other UDP socket on the machine may hold it.
python3 -c 'import socket,sys,time
while True:
    s=socket.socket(); s.bind(("0.0.0.0",0)); s.listen(); port=s.getsockname()[1]
    u=socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        u.bind(("0.0.0.0",port)); u.close(); break
    except OSError:
        u.close(); s.close()
print(port, flush=True); time.sleep(60)' \
  >"$dir/held" &
holder=$!
for _ in $(seq 100); do [ -s "$dir/held" ] && break; sleep 0.05; done
taken=$(cat "$dir/held")
head -c 4096 /dev/urandom >"$dir/garbage.sqlite3"
mkdir "$dir/ro" && chmod 500 "$dir/ro"

check() { # name, expected line, server arguments...
    local name=$1 want=$2
    shift 2
    local status=0
    timeout 10 "$server" "$@" >"$dir/$name.log" 2>&1 || status=$?
    [ "$status" -eq 1 ] || { echo "$name: exit status $status, not 1"; cat "$dir/$name.log"; exit 1; }
    grep -qF -- "$want" "$dir/$name.log" || { echo "$name: no line '$want'"; cat "$dir/$name.log"; exit 1; }
    ! grep -q 'listening on UDP port' "$dir/$name.log" || { echo "$name: said it was listening"; exit 1; }
}
check tcp-taken "backend: cannot bind TCP port $taken" --port "$taken" --db "$dir/a.sqlite3"
check not-a-database "$dir/garbage.sqlite3" --port 0 --db "$dir/garbage.sqlite3"
# root may write anywhere; the case only means something for other users
if [ "$(id -u)" -ne 0 ]; then
    check read-only-folder "$dir/ro/sub/b.sqlite3" --port 0 --db "$dir/ro/sub/b.sqlite3"
fi
echo ok
