#!/usr/bin/env python3
"""A UDP relay for tests, placed in front of the room server: it passes datagrams between the clients and the
server and drops or repeats a share of them, each way, so that the server's own side of the link is lossy.
Each client gets its own socket towards the server, so the server still sees one address per client.
Needs no privileges. On SIGTERM or SIGINT it prints what it did and exits."""
import argparse
import random
import select
import signal
import socket
import sys


class Stop(Exception):
    pass


def on_signal(_signum, _frame):
    raise Stop()


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    where = ap.add_mutually_exclusive_group(required=True)
    where.add_argument("--fd", type=int, help="a bound UDP socket handed over by the caller")
    where.add_argument("--port", type=int, help="the UDP port to listen on (127.0.0.1; 0: any free port)")
    ap.add_argument("--to", required=True, help="the server, HOST:PORT")
    ap.add_argument("--loss", type=float, default=0, help="share of datagrams dropped, each way")
    ap.add_argument("--duplicate", type=float, default=0, help="share of datagrams sent twice, each way")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--max-clients", type=int, default=256, help="client addresses relayed at most")
    args = ap.parse_args()
    host, _, port = args.to.rpartition(":")
    server = (host, int(port))

    if args.fd is not None:
        front = socket.socket(fileno=args.fd)
    else:
        front = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        front.bind(("127.0.0.1", args.port))
        print("relay: listening on UDP port %d" % front.getsockname()[1], flush=True)
    front.setblocking(False)
    rng = random.Random(args.seed)
    backs = {}   # client address -> its socket towards the server
    owners = {}  # socket file number -> client address
    counts = {"up": 0, "down": 0, "dropped": 0, "doubled": 0}
    poller = select.poll()
    poller.register(front, select.POLLIN)

    def forward(sock, data, to):
        if rng.random() < args.loss:
            counts["dropped"] += 1
            return
        copies = 2 if rng.random() < args.duplicate else 1
        counts["doubled"] += copies - 1
        for _ in range(copies):
            try:
                sock.sendto(data, to)
            except OSError:
                pass  # a full buffer or a peer gone: one more loss

    def drain(sock, handle):
        while True:
            try:
                data, source = sock.recvfrom(65536)
            except (BlockingIOError, InterruptedError):
                return
            except OSError:
                return  # an ICMP error from an earlier send
            handle(data, source)

    def from_client(data, source):
        back = backs.get(source)
        if back is None:
            if len(backs) >= args.max_clients:
                return
            back = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            back.bind(("127.0.0.1", 0))
            back.setblocking(False)
            backs[source] = back
            owners[back.fileno()] = source
            poller.register(back, select.POLLIN)
        counts["up"] += 1
        forward(back, data, server)

    def from_server(sock):
        def handle(data, source):
            if source == server:
                counts["down"] += 1
                forward(front, data, owners[sock.fileno()])
        return handle

    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)
    try:
        while True:
            for fd, _ in poller.poll(1000):
                if fd == front.fileno():
                    drain(front, from_client)
                elif fd in owners:
                    sock = backs[owners[fd]]
                    drain(sock, from_server(sock))
    except Stop:
        pass
    print("relay: %d datagrams from %d clients and %d from the server; %d dropped, %d sent twice" %
          (counts["up"], len(backs), counts["down"], counts["dropped"], counts["doubled"]), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
