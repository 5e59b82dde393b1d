#!/usr/bin/env python3
"""The backend front of a real tumblix-server against slow, idle and greedy clients, one server per part:
trickling and idle connections beside an honest player, the connection caps, a sign-up flood, oversized
uploads and header floods (with the server's memory read from /proc), a burst of sign-ups, and HTTPS.
Usage: backend_front.py SERVER CLIENT [--sanitized] [PART...]   (CLIENT: the game client, for the HTTPS
sign-in; --sanitized: the server is a sanitizer build, whose allocator keeps what is freed, so the memory
figures are printed but not held to their bounds)"""
import asyncio
import http.client
import json
import os
import re
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time

failures = []
sanitized = False


def check(ok, what):
    print(("ok:   " if ok else "FAIL: ") + what, flush=True)
    if not ok:
        failures.append(what)


class Server:
    def __init__(self, binary, folder, *args):
        os.makedirs(folder, exist_ok=True)
        self.log_path = os.path.join(folder, "server.log")
        self.log = open(self.log_path, "w")
        self.proc = subprocess.Popen([binary, "--port", "0", "--db", os.path.join(folder, "backend.sqlite3")] + list(args),
                                     stdout=self.log, stderr=subprocess.STDOUT)
        self.port = None
        for _ in range(200):
            with open(self.log_path) as f:
                m = re.search(r"backend on TCP port (\d+)", f.read())
            if m:
                self.port = int(m.group(1))
                break
            if self.proc.poll() is not None:
                break
            time.sleep(0.05)
        if self.port is None:
            self.proc.kill()
            raise RuntimeError("the server did not start: " + open(self.log_path).read())

    def kib(self, field):
        with open(f"/proc/{self.proc.pid}/status") as f:
            return int(re.search(field + r":\s+(\d+)", f.read()).group(1))

    def alive(self):
        return self.proc.poll() is None

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.log.close()


def call(port, path, body, token=None, source="127.0.0.1", timeout=2.0, context=None, conn=None):
    """One JSON POST; (status, decoded body). Reuses conn when given (kept alive)."""
    own = conn is None
    if own:
        conn = (http.client.HTTPSConnection("127.0.0.1", port, timeout=timeout, source_address=(source, 0), context=context)
                if context else http.client.HTTPConnection("127.0.0.1", port, timeout=timeout, source_address=(source, 0)))
    headers = {"Content-Type": "application/json"}
    if token:
        headers["Authorization"] = "Bearer " + token
    try:
        conn.request("POST", path, json.dumps(body), headers)
        r = conn.getresponse()
        data = r.read()
        return r.status, json.loads(data) if data else None, r
    finally:
        if own:
            conn.close()


def sign_up(port, **kw):
    status, body, _ = call(port, "/v1/auth/anonymous", {}, **kw)
    return status, body


# --- 1. slow and idle connections ------------------------------------------------------------------------

async def attackers(port, count, stop, lifetimes, trickle):
    """count connections from 127.0.0.1, each opened again as soon as the server closes it; a trickling one
    sends a byte of an endless header every 0.2 s, an idle one nothing."""
    async def one():
        while not stop.is_set():
            try:
                reader, writer = await asyncio.open_connection("127.0.0.1", port, local_addr=("127.0.0.1", 0))
            except OSError:
                await asyncio.sleep(0.1)
                continue
            opened = time.monotonic()
            payload = b"POST /v1/auth/anonymous HTTP/1.1\r\nHost: x\r\nX-Slow: " + b"a" * 1000000
            i = 0
            closed = False
            try:
                while not stop.is_set():
                    if trickle:
                        writer.write(payload[i:i + 1])
                        i += 1
                    try:
                        if await asyncio.wait_for(reader.read(4096), 0.2) == b"":
                            closed = True
                            break
                    except asyncio.TimeoutError:
                        pass
            except OSError:
                closed = True
            if closed:
                lifetimes.append(time.monotonic() - opened)
            writer.close()
    await asyncio.gather(*(one() for _ in range(count)))


def run_attack(port, stop, trickled, idled):
    async def both():
        await asyncio.gather(attackers(port, 200, stop, trickled, True), attackers(port, 200, stop, idled, False))
    asyncio.run(both())


def slow_and_idle(server_bin, folder):
    # Caps high enough that all 400 are held: what is tested is that none of them holds up the honest player.
    s = Server(server_bin, folder, "--http-max-per-address", "1000", "--http-first-request-ms", "2000",
               "--http-idle-ms", "2000", "--http-request-ms", "2000")
    try:
        status, me = sign_up(s.port, source="127.0.0.2")
        check(status == 200, "an honest player signs up")
        stop = threading.Event()
        trickled, idled = [], []
        attack = threading.Thread(target=run_attack, args=(s.port, stop, trickled, idled))
        attack.start()
        time.sleep(1.0)
        answered = 0
        for i in range(20):
            try:
                # A fresh connection each time, from the attackers' own address.
                conn = http.client.HTTPConnection("127.0.0.1", s.port, timeout=1.0, source_address=("127.0.0.1", 0))
                a, _, _ = call(s.port, "/v1/auth/anonymous", me, conn=conn)
                b, day, _ = call(s.port, "/v1/cloud/HasPassedDay", {}, token=me["token"], conn=conn)
                conn.close()
                answered += a == 200 and b == 200 and "currentDay" in day
            except (OSError, http.client.HTTPException) as e:
                print(f"  honest round {i}: {e!r}")
            time.sleep(0.2)
        check(answered == 20, f"with 200 trickling and 200 idle connections, the honest player signs in and checks its day "
                              f"within 1 s 20 times of 20 (answered {answered})")
        stop.set()
        attack.join(30)
        check(len(trickled) >= 200, f"trickling connections are closed however steadily they send ({len(trickled)} closed)")
        check(len(idled) >= 200, f"idle connections are closed ({len(idled)} closed)")
        # Deadlines are 2 s: closed well within twice that, on a loaded machine too.
        check(max(trickled + idled, default=99) < 6,
              f"none lives past its deadline by much (longest {max(trickled + idled, default=0):.1f} s)")
        check(s.alive(), "the server is still up")
    finally:
        s.stop()


# --- 2. connection caps ------------------------------------------------------------------------------------

def connection_caps(server_bin, folder):
    s = Server(server_bin, folder, "--http-max-per-address", "8", "--http-max-connections", "12")
    held = []
    try:
        for i in range(8):
            held.append(socket.create_connection(("127.0.0.1", s.port), source_address=("127.0.0.3", 0)))
        time.sleep(0.3)
        t = time.monotonic()
        status, body, r = call(s.port, "/v1/auth/anonymous", {}, source="127.0.0.3")
        check(status == 429 and "too many connections" in body["error"] and r.getheader("Connection") == "close",
              f"a ninth connection from one address is answered 429 at once ({status}, {time.monotonic() - t:.2f} s)")
        for i in range(4):
            held.append(socket.create_connection(("127.0.0.1", s.port), source_address=("127.0.0.4", 0)))
        time.sleep(0.3)
        status, body, _ = call(s.port, "/v1/auth/anonymous", {}, source="127.0.0.5")
        check(status == 503, f"a connection past the cap in all is answered 503 ({status})")
        for c in held:
            c.close()
        time.sleep(0.3)
        status, _ = sign_up(s.port, source="127.0.0.3")
        check(status == 200, "closed connections give their slots back")
    finally:
        for c in held:
            c.close()
        s.stop()


# --- 3. sign-up flood ----------------------------------------------------------------------------------------

def sign_up_flood(server_bin, folder):
    s = Server(server_bin, folder)  # the defaults: 6 a minute, 16 at once
    try:
        results = []
        started = time.monotonic()

        def flood():
            conn = http.client.HTTPConnection("127.0.0.1", s.port, timeout=5)
            for _ in range(100):
                status, body, r = call(s.port, "/v1/auth/anonymous", {}, conn=conn)
                results.append((status, body, r.getheader("Retry-After")))
        threads = [threading.Thread(target=flood) for _ in range(4)]
        for t in threads:
            t.start()
        other = [sign_up(s.port, source="127.0.0.2") for _ in range(10)]
        for t in threads:
            t.join(60)
        elapsed = time.monotonic() - started
        ok = [b for st, b, _ in results if st == 200]
        refused = [(b, ra) for st, b, ra in results if st == 429]
        check(len(results) == 400 and len(ok) + len(refused) == 400, f"every sign-up of the flood is answered 200 or 429 ({len(results)})")
        check(16 <= len(ok) <= 16 + 1 + int(elapsed * 6 / 60), f"one address gets its budget: {len(ok)} of 400 in {elapsed:.1f} s")
        check(all("too many new players" in b["error"] and ra for b, ra in refused), "the refusals say why and when to come back")
        check(all(st == 200 for st, _ in other), "another address signs up meanwhile: " + str([st for st, _ in other]))
        me = ok[0]
        kept = [call(s.port, "/v1/auth/anonymous", me)[0] for _ in range(10)]
        days = [call(s.port, "/v1/cloud/HasPassedDay", {}, token=me["token"])[0] for _ in range(10)]
        check(set(kept) == {200} and set(days) == {200}, "a signed-in player of the flooding address signs in and checks its day")
    finally:
        s.stop()


# --- 4. memory under oversized requests, and a burst ---------------------------------------------------------

def upload(port, total, chunked=True):
    """Sends up to total body bytes; the bytes the server took before it closed, and its status if read."""
    sock = socket.create_connection(("127.0.0.1", port))
    sock.settimeout(10)
    sent = 0
    if chunked:
        sock.sendall(b"POST /v1/auth/anonymous HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                     b"Transfer-Encoding: chunked\r\n\r\n")
        piece = b"10000\r\n" + b" " * 0x10000 + b"\r\n"
    else:  # a header flood
        sock.sendall(b"POST /v1/auth/anonymous HTTP/1.1\r\nHost: x\r\n")
        piece = b"".join(b"X-Flood-%d: %s\r\n" % (i, b"f" * 1000) for i in range(64))
    try:
        while sent < total:
            sock.sendall(piece)
            sent += len(piece)
    except OSError:
        pass
    status = None
    try:
        reply = sock.recv(4096)
        if reply.startswith(b"HTTP/1.1 "):
            status = int(reply[9:12])
    except OSError:
        pass
    sock.close()
    return sent, status


async def burst(port, count):
    async def one():
        try:
            reader, writer = await asyncio.open_connection("127.0.0.1", port)
            writer.write(b"POST /v1/auth/anonymous HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                         b"Content-Length: 2\r\nConnection: close\r\n\r\n{}")
            reply = await asyncio.wait_for(reader.read(), 20)
            writer.close()
            return int(reply[9:12]) if reply.startswith(b"HTTP/1.1 ") else "no reply"
        except (OSError, asyncio.TimeoutError) as e:
            return type(e).__name__
    return await asyncio.gather(*(one() for _ in range(count)))


def memory(server_bin, folder):
    s = Server(server_bin, folder)
    try:
        status, me = sign_up(s.port)
        call(s.port, "/v1/cloud/HasPassedDay", {}, token=me["token"])
        time.sleep(0.2)
        start = s.kib("VmRSS")
        sent, status = upload(s.port, 1 << 30)
        check(status == 413 and sent < 64 << 20, f"a chunked 1 GiB upload is refused 413 after {sent >> 10} KiB ({status})")
        parallel = []
        threads = [threading.Thread(target=lambda: parallel.append(upload(s.port, 512 << 20))) for _ in range(4)]
        for t in threads:
            t.start()
        for t in threads:
            t.join(60)
        check(len(parallel) == 4 and all(st == 413 and n < 64 << 20 for n, st in parallel),
              f"four parallel 512 MiB uploads are refused: {[(n >> 10, st) for n, st in parallel]}")
        sent, status = upload(s.port, 161 << 20, chunked=False)
        check(status == 431 and sent < 64 << 20, f"a 161 MiB header flood is refused 431 after {sent >> 10} KiB ({status})")
        peak = s.kib("VmHWM")
        check(sanitized or peak - start < 10 * 1024, f"the server's memory grew by {(peak - start) / 1024:.1f} MiB (RSS {start} KiB, peak {peak} KiB)")

        replies = asyncio.run(burst(s.port, 1000))
        counts = {k: replies.count(k) for k in set(replies)}
        check(set(replies) <= {200, 429}, f"1,000 sign-ups at once are all answered 200 or 429: {counts}")
        check(replies.count(200) <= 17, f"within the address's budget ({replies.count(200)} new players)")
        time.sleep(1.5)  # refusals linger a second
        after, peak = s.kib("VmRSS"), s.kib("VmHWM")
        # What 1,000 connections held at once took stays with the allocator, but nothing grows with use.
        check(sanitized or after - start < 8 * 1024, f"memory afterwards: RSS {after} KiB against {start} KiB at the start "
                                        f"({(after - start) / 1024:.1f} MiB more; peak {peak} KiB)")
        again = asyncio.run(burst(s.port, 1000))
        time.sleep(1.5)
        check(set(again) == {429} and (sanitized or s.kib("VmRSS") - after < 1024),
              f"a second burst, all over the budget, leaves RSS at {s.kib('VmRSS')} KiB")
        check(s.alive(), "the server is still up")
    finally:
        s.stop()


# --- 5. HTTPS --------------------------------------------------------------------------------------------------

def https(server_bin, client_bin, folder):
    os.makedirs(folder, exist_ok=True)
    cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                    "-keyout", key, "-out", cert], check=True, capture_output=True)
    s = Server(server_bin, folder, "--tls-cert", cert, "--tls-key", key)
    try:
        trusted = ssl.create_default_context(cafile=cert)
        status, me = sign_up(s.port, context=trusted)
        check(status == 200, "a sign-up over HTTPS")
        status, day, _ = call(s.port, "/v1/cloud/HasPassedDay", {}, token=me["token"], context=trusted)
        check(status == 200 and "currentDay" in day, "a day check over HTTPS")
        try:
            sign_up(s.port, context=ssl.create_default_context())
            check(False, "a certificate no one vouches for is refused by the client")
        except ssl.SSLCertVerificationError:
            check(True, "a certificate no one vouches for is refused by the client")
        try:
            plain = sign_up(s.port)[0]
        except (OSError, http.client.HTTPException):
            plain = None
        check(plain is None, f"plain HTTP gets nothing from an HTTPS backend ({plain})")
        data = os.path.join(folder, "client")
        run = subprocess.run([client_bin, "--headless", "--seconds", "4", "--server", f"https://127.0.0.1:{s.port}",
                              "--backend-ca", cert, "--data-dir", data], capture_output=True, text=True, timeout=60)
        check("Signed in as: " in run.stdout + run.stderr, "the game client signs in over HTTPS with --backend-ca")
        token = json.load(open(os.path.join(data, "backend-signin.json")))["token"]
        check(token not in open(s.log_path).read(), "no token in the server's log")
    finally:
        s.stop()


def main():
    global sanitized
    server_bin, client_bin = sys.argv[1], sys.argv[2]
    sanitized = "--sanitized" in sys.argv[3:]
    folder = tempfile.mkdtemp(prefix="backend-front-")
    try:
        parts = {"slow-and-idle": lambda f: slow_and_idle(server_bin, f),
                 "connection-caps": lambda f: connection_caps(server_bin, f),
                 "sign-up-flood": lambda f: sign_up_flood(server_bin, f),
                 "memory": lambda f: memory(server_bin, f),
                 "https": lambda f: https(server_bin, client_bin, f)}
        only = [a for a in sys.argv[3:] if a and a != "--sanitized"] or list(parts)
        for name in only:
            print(f"--- {name}", flush=True)
            t = time.monotonic()
            parts[name](os.path.join(folder, name))
            print(f"    ({time.monotonic() - t:.1f} s)", flush=True)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    if failures:
        print(f"{len(failures)} failed")
        sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main()
