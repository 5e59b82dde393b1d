#!/usr/bin/env python3
"""One match with real processes: the room server and N headless autopilot clients, each with its own data
folder and event log, started a little apart so that they meet in one room. Prints one table from the
clients' event logs. Ends once every client has quit, or after --limit seconds, naming the clients that hung.

With --window and a display (DISPLAY or WAYLAND_DISPLAY set), client P1 opens a window (still on autopilot);
with --play it is also played by a person at the keyboard and mouse (no autopilot, no hang limit) against the
autopilots. Without a display both run every client headless.

With --check it also fails (exit status 1) unless every client that was not killed quit with status 0 back
in the menu after its verdicts, all in one room, none receiving more than DOWN_LIMIT bytes per second in a
show."""
import argparse
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

VERDICTS = ("PassedShow", "EliminatePlayer", "GameWon")
DOWN_LIMIT = 5120  # UDP bytes per second a client may receive in a show


def read_events(path):
    events = []
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                line = line.strip()
                if not line:
                    continue
                try:
                    events.append(json.loads(line))
                except ValueError:
                    pass  # a line cut by kill -9
    except FileNotFoundError:
        pass
    return events


class Client:
    def __init__(self, index, args, port, root):
        self.nick = "P%d" % index
        self.dir = os.path.join(root, self.nick)
        os.makedirs(self.dir)
        self.events_path = os.path.join(self.dir, "events.jsonl")
        self.windowed = index == 1 and (args.window or args.play) and has_display()
        self.person = self.windowed and args.play
        cmd = [args.client] + ([] if self.windowed else ["--headless"])
        cmd += [] if self.person else ["--autopilot", "--autopilot-limit", str(max(args.limit - 3, 1))]
        cmd += ["--server", "127.0.0.1:%d" % port, "--nick", self.nick, "--data-dir", self.dir,
                "--events", self.events_path]
        if not self.person:
            cmd += ["--autopilot-search-when", os.path.join(root, "go-first" if index == 1 else "go")]
        if args.start_players:
            cmd += ["--autopilot-start-players", str(args.start_players)]
        if args.net_loss:
            cmd += ["--net-loss", str(args.net_loss)]
        if args.net_duplicate:
            cmd += ["--net-duplicate", str(args.net_duplicate)]
        env = dict(os.environ)
        if args.assets:
            env["TUMBLIX_ASSETS_DIR"] = args.assets
        self.log = open(os.path.join(self.dir, "client.log"), "w")
        self.proc = subprocess.Popen(cmd, stdout=self.log, stderr=subprocess.STDOUT, env=env)
        self.status = None
        self.killed = False

    def events(self):
        return read_events(self.events_path)

    def poll(self):
        if self.status is None:
            self.status = self.proc.poll()
        return self.status


class Stopped(Exception):
    """SIGTERM or SIGINT (a CTest timeout, a Ctrl-C): end every process this run started, then stop."""

    def __init__(self, signum):
        super().__init__(signal.Signals(signum).name)
        self.signum = signum


class Broken(Exception):
    """A process the run needs is gone; the reason is printed already."""


def on_stop_signal(signum, _frame):
    raise Stopped(signum)


# How many numbers the relay tries before the run gives up on a backend port.
RELAY_PORT_PICKS = 16


def tail(path, lines=20):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return "".join(f.readlines()[-lines:])
    except OSError:
        return "(no log)\n"


def terminate(proc, grace=5):
    """SIGTERM, then SIGKILL if it has not ended within the grace seconds."""
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def has_display():
    return bool(os.environ.get("DISPLAY") or os.environ.get("WAYLAND_DISPLAY"))


def first(events, name, **fields):
    for e in events:
        if e.get("event") == name and all(e.get(k) == v for k, v in fields.items()):
            return e
    return None


def is_connected(events):
    """Whether the client's latest word on its connection is that it is connected."""
    state = False
    for e in events:
        if e.get("event") in ("connected", "disconnected"):
            state = e.get("event") == "connected"
    return state


def is_master(events):
    """Whether the client is its room's master by its latest word on it."""
    master = False
    for e in events:
        if e.get("event") == "room-joined":
            master = bool(e.get("master"))
        elif e.get("event") == "master-switched":
            master = bool(e.get("mine"))
    return master


def summarize(c):
    ev = c.events()
    joined = [e for e in ev if e.get("event") == "room-joined"]
    shows = [e for e in ev if e.get("event") == "show"]
    verdicts = [e for e in ev if e.get("event") == "verdict"]
    saved = [e for e in ev if e.get("event") == "profile-saved"]
    rates = [e for e in ev if e.get("event") == "bytes"]
    # The menu's credit of the battle points after the match (the first menu start credits nothing).
    credits = [e for e in ev if e.get("event") == "menu-credit"]
    credit = credits[-1] if len(credits) > 1 else None
    last = ev[-1]["event"] if ev else "(none)"
    return {
        "nick": c.nick,
        "room": joined[-1]["room"] if joined else "-",
        "master": bool(joined and joined[0].get("master")),
        "shows": len(shows),
        "verdicts": " ".join("%s:%s" % (v.get("show", "?"), v.get("verdict", "?")) for v in verdicts) or "-",
        "final": verdicts[-1].get("verdict") if verdicts else None,
        "rewards": ("chest %s, battle %s" % (saved[-1].get("dailyChestPoints"),
                                              sum(int(v.get("battlePoints", 0)) for v in verdicts))
                    if saved else "-"),
        "down": max((e.get("wireReceivedPerSecond", 0) for e in rates), default=None),
        "up": max((e.get("wireSentPerSecond", 0) for e in rates), default=None),
        "done": first(ev, "autopilot-done") is not None,
        "credit": credit,
        "dropped": first(ev, "disconnected") is not None,
        "earned": int(verdicts[-1].get("battlePoints", 0)) if verdicts else None,
        "last": last,
    }


def proc_usage(pid):
    """CPU seconds and peak resident memory (MiB) of a running process."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        ticks = os.sysconf("SC_CLK_TCK")
        cpu = (int(fields[11]) + int(fields[12])) / ticks
        with open("/proc/%d/status" % pid) as f:
            peak = re.search(r"VmHWM:\s+(\d+)", f.read())
        return cpu, (int(peak.group(1)) / 1024 if peak else 0)
    except OSError:
        return None, None


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--server", required=True)
    ap.add_argument("--client", required=True)
    ap.add_argument("--clients", type=int, default=8)
    ap.add_argument("--limit", type=float, default=600, help="seconds before the run is called hung")
    ap.add_argument("--start-players", type=int, default=0, help="the master presses start at this many")
    ap.add_argument("--kill-master-in-show", type=int, default=0, help="kill -9 the master client in this show")
    ap.add_argument("--server-arg", action="append", default=[], help="one more option for the room server")
    ap.add_argument("--net-loss", type=float, default=0)
    ap.add_argument("--net-duplicate", type=float, default=0)
    ap.add_argument("--server-net-loss", type=float, default=0,
                    help="share of datagrams dropped each way at the server's side (a relay in front of it)")
    ap.add_argument("--server-net-duplicate", type=float, default=0,
                    help="share of datagrams sent twice each way at the server's side")
    ap.add_argument("--assets", help="the assets folder the clients read (default: the build's)")
    ap.add_argument("--assets-overlay", help="files laid over a copy of --assets (the clients read the copy)")
    ap.add_argument("--keep", help="keep the data folders here instead of a temporary folder")
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--rooms-may-split", action="store_true",
                    help="with --check: a client that missed the room may play its match in another")
    ap.add_argument("--drops-allowed", action="store_true",
                    help="a client whose connection was lost needs no verdict, only to quit in the menu")
    ap.add_argument("--window", action="store_true", help="client P1 in a window when a display is present")
    ap.add_argument("--play", action="store_true", help="client P1 in a window, played by a person")
    args = ap.parse_args()

    root = args.keep or tempfile.mkdtemp(prefix="tumblix-match-")
    os.makedirs(root, exist_ok=True)
    if args.assets_overlay:
        base = args.assets or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
        merged = os.path.join(root, "assets")
        shutil.copytree(base, merged, dirs_exist_ok=True)
        shutil.copytree(args.assets_overlay, merged, dirs_exist_ok=True)
        args.assets = merged
    server_log_path = os.path.join(root, "server.log")
    server_log = open(server_log_path, "w+")
    # The server's database is this run's own: runs side by side never meet in one file.
    server_cmd = [args.server, "--port", "0", "--max-rooms", "64",
                  "--db", os.path.join(root, "server", "backend.sqlite3")] + args.server_arg
    clients = []
    failed = False
    server = None
    relay = None
    relay_socket = None
    relayed = bool(args.server_net_loss or args.server_net_duplicate)
    signal.signal(signal.SIGTERM, on_stop_signal)
    signal.signal(signal.SIGINT, on_stop_signal)
    try:
        def server_failed(what):
            print("error: the room server %s %s; the last lines of its log (%s):\n%s" %
                  (args.server, what, server_log_path, tail(server_log_path)), end="", flush=True)

        # Behind a relay, the relay's UDP port number is also the backend's TCP port, so that one HOST:PORT
        # still names both for the clients. That number is the system's pick for UDP; its TCP twin may be
        # held by any other socket on the machine (tests side by side make and drop connections all the
        # time), and then the server cannot bind it: the relay takes another number, a few times.
        for pick in range(1, RELAY_PORT_PICKS + 1):
            cmd = server_cmd
            if relayed:
                relay_socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
                relay_socket.bind(("127.0.0.1", 0))
                cmd = server_cmd + ["--http-port", str(relay_socket.getsockname()[1])]
            server_log.seek(0)
            server_log.truncate()
            server = subprocess.Popen(cmd, stdout=server_log, stderr=subprocess.STDOUT)
            # It says it is listening once its rooms and its backend are both up.
            port = None
            listen_deadline = time.monotonic() + 10
            while port is None and time.monotonic() < listen_deadline and server.poll() is None:
                server_log.seek(0)
                m = re.search(r"listening on UDP port (\d+)", server_log.read())
                if m:
                    port = int(m.group(1))
                else:
                    time.sleep(0.05)
            if port is not None or not relayed or pick == RELAY_PORT_PICKS or server.poll() is None:
                break
            server_log.seek(0)
            taken = re.search(r"backend: cannot bind TCP port \d+: Address already in use", server_log.read())
            if not taken:
                break
            print("note: the backend's TCP port %d was taken; the relay takes another number" %
                  relay_socket.getsockname()[1], flush=True)
            relay_socket.close()
            relay_socket = None
        if port is None:
            server_failed("exited with status %s before listening" % server.returncode if server.poll() is not None
                          else "did not say it was listening within 10 s")
            failed = True
            return 1
        cpu0, _ = proc_usage(server.pid)
        print("room server on UDP port %d; %d clients, data in %s" % (port, args.clients, root), flush=True)
        if args.play and has_display():
            print("you are P1, in the window. In the match the controls begin in touch mode (drag the stick in "
                  "the lower left, look over the right half, press Jump); Tab switches to keyboard and mouse "
                  "(WASD or arrows, Space, the mouse looks once a click locks the cursor) and back.", flush=True)
        if relay_socket is not None:
            relay_log = open(os.path.join(root, "relay.log"), "w")
            relay = subprocess.Popen(
                [sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lossy_relay.py"),
                 "--fd", str(relay_socket.fileno()), "--to", "127.0.0.1:%d" % port,
                 "--loss", str(args.server_net_loss), "--duplicate", str(args.server_net_duplicate)],
                pass_fds=[relay_socket.fileno()], stdout=relay_log, stderr=subprocess.STDOUT)
            port = relay_socket.getsockname()[1]
            print("clients reach it through a relay on UDP port %d that drops %g and repeats %g of the datagrams "
                  "each way" % (port, args.server_net_loss, args.server_net_duplicate), flush=True)
        started = time.monotonic()
        # Everyone boots and connects at once; once all are connected the first client makes the room,
        # and the others look for it once it is there, so that they meet within the auto-start countdown.
        for i in range(1, args.clients + 1):
            clients.append(Client(i, args, port, root))

        def check_processes():
            """The run cannot go on without its server, nor with a client that died before its first scene."""
            if server.poll() is not None:
                server_failed("exited with status %s during the match" % server.returncode)
                raise Broken()
            if relay is not None and relay.poll() is not None:
                print("error: the relay in front of the server exited with status %s:\n%s" %
                      (relay.returncode, tail(os.path.join(root, "relay.log"))), end="", flush=True)
                raise Broken()
            for c in clients:
                if c.poll() is not None and not c.killed and first(c.events(), "scene") is None:
                    print("error: client %s (%s) exited with status %s before its first scene; the last lines "
                          "of its log (%s):\n%s" % (c.nick, args.client, c.status, c.log.name, tail(c.log.name)),
                          end="", flush=True)
                    raise Broken()

        def wait_for(done):
            # A person takes the time they take: only the autopilots have a limit.
            while True:
                check_processes()
                if not ((time.monotonic() < started + args.limit or clients[0].person)
                        and all(c.poll() is None for c in clients)):
                    return
                if done():
                    return
                time.sleep(0.05)

        # A client the server dropped on the way (a slow hello on a lossy link) connects again with the
        # lobby's button once the search is on, so the wait for everyone is bounded.
        connect_deadline = time.monotonic() + 20
        wait_for(lambda: time.monotonic() > connect_deadline or all(is_connected(c.events()) for c in clients))
        open(os.path.join(root, "go-first"), "w").close()
        wait_for(lambda: first(clients[0].events(), "room-joined"))
        open(os.path.join(root, "go"), "w").close()

        deadline = started + args.limit
        kill_at = None
        victim = None
        while time.monotonic() < deadline or any(c.person and c.poll() is None for c in clients):
            check_processes()
            if all(c.poll() is not None for c in clients):
                break
            if args.kill_master_in_show and victim is None:
                # The master of the moment, in the middle of the show: its countdown over, a while into the run.
                for c in clients:
                    ev = c.events()
                    show = args.kill_master_in_show
                    if c.poll() is None and is_master(ev) and first(ev, "show", show=show):
                        go = first(ev, "countdown-ended", show=show)
                        if go and kill_at is None:
                            kill_at = time.monotonic() + 1.5
                        if kill_at is not None and time.monotonic() >= kill_at:
                            os.kill(c.proc.pid, signal.SIGKILL)
                            c.killed = True
                            victim = c
                            print("killed the master client %s (kill -9) in show %d" % (c.nick, show), flush=True)
                        break
            time.sleep(0.1)
        elapsed = time.monotonic() - started
        hung = [c for c in clients if c.poll() is None]
        cpu1, peak = proc_usage(server.pid)
        for c in clients:
            if c.status not in (None, 0) and not c.killed:
                print("error: client %s quit with status %s; last event '%s'" % (c.nick, c.status,
                                                                                  summarize(c)["last"]), flush=True)
                failed = True
        for c in hung:
            s = summarize(c)
            print("error: client %s hung: still running after the %.0f s limit; last event '%s'" %
                  (c.nick, args.limit, s["last"]), flush=True)
            c.proc.kill()
            c.proc.wait()
            failed = True

        rows = [summarize(c) for c in clients]
        print()
        print("%-4s %-14s %-6s %-5s %-46s %-22s %-18s %9s %9s %s" % ("who", "room", "master", "shows", "verdicts",
                                                                     "rewards in profile", "credit: level/xp",
                                                                     "down B/s", "up B/s", "exit"))
        for c, r in zip(clients, rows):
            exit_text = "killed" if c.killed else ("hung" if c in hung else str(c.status))
            cr = r["credit"]
            credit_text = "%s: %s/%s" % (cr.get("battlePoints"), cr.get("level"), cr.get("experience")) if cr else "-"
            print("%-4s %-14s %-6s %-5d %-46s %-22s %-18s %9s %9s %s" % (
                r["nick"], r["room"], "yes" if r["master"] else "", r["shows"], r["verdicts"], r["rewards"], credit_text,
                "-" if r["down"] is None else "%d" % r["down"], "-" if r["up"] is None else "%d" % r["up"],
                exit_text))
        downs = [r["down"] for r in rows if r["down"] is not None]
        if downs:
            print("\nUDP bytes per second received per client in a show (most of any show): max %d, mean %d (goal: at most %d)" %
                  (max(downs), sum(downs) / len(downs), DOWN_LIMIT))
        if cpu0 is not None and cpu1 is not None:
            print("\nroom server: %.2f s of CPU over %.0f s of match (%.1f%%), peak memory %.1f MiB" %
                  (cpu1 - cpu0, elapsed, 100 * (cpu1 - cpu0) / max(elapsed, 1e-3), peak))

        if args.check:
            problems = []
            rooms = {r["room"] for c, r in zip(clients, rows)}
            if len(rooms) != 1 and not args.rooms_may_split:
                problems.append("the clients did not all meet in one room: %s" % sorted(rooms))
            for c, r in zip(clients, rows):
                if c.killed or c in hung:
                    continue
                if c.status != 0:
                    problems.append("%s quit with status %s" % (c.nick, c.status))
                if not r["done"]:
                    problems.append("%s did not come back to the menu after the match" % c.nick)
                if r["final"] not in ("EliminatePlayer", "GameWon"):
                    if args.drops_allowed and r["dropped"] and r["done"]:
                        print("note: %s lost its connection during the match and went back to the menu" % c.nick)
                        continue
                    problems.append("%s ended without a final verdict (verdicts: %s)" % (c.nick, r["verdicts"]))
                elif r["done"] and (r["credit"] is None or r["credit"].get("battlePoints") != r["earned"]):
                    problems.append("%s: the menu credited %s battle points after a verdict worth %s" %
                                    (c.nick, r["credit"].get("battlePoints") if r["credit"] else "none", r["earned"]))
            if args.kill_master_in_show and victim is None:
                problems.append("the master client was never killed in show %d" % args.kill_master_in_show)
            for r in rows:
                if r["down"] is not None and r["down"] > DOWN_LIMIT:
                    problems.append("%s received %d bytes per second in a show, more than %d" %
                                    (r["nick"], r["down"], DOWN_LIMIT))
            if not any(r["final"] in ("EliminatePlayer", "GameWon") for r in rows):
                problems.append("no client reached a final verdict")
            for p in problems:
                print("error: " + p)
            failed = failed or bool(problems)
        return 1 if failed else 0
    except Broken:
        failed = True
        return 1
    except Stopped as e:
        print("error: stopped by %s; ending the server and %d clients" % (e, len(clients)), flush=True)
        failed = True
        return 128 + e.signum
    finally:
        # No process of this run outlives it, whatever ended it.
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        for c in clients:
            if c.proc.poll() is None:
                c.proc.kill()
            c.proc.wait()
        if relay is not None:
            terminate(relay)
            print(tail(os.path.join(root, "relay.log"), 1), end="", flush=True)
        if relay_socket is not None:
            relay_socket.close()
        if server is not None:
            terminate(server)
        if not args.keep and not failed:
            shutil.rmtree(root, ignore_errors=True)
        elif not args.keep:
            print("data folders and logs kept in " + root)


if __name__ == "__main__":
    sys.exit(main())
