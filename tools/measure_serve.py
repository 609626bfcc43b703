#!/usr/bin/python3
"""What idle connections cost tools/serve_site.py: the server's threads, memory and open sockets
with N connections to it that never finish a request, and how long a request then waits:

    measure_serve.py [--connections N] [--server SERVE_SITE.py] SITE

--server measures another copy of the server (say the one of an earlier commit:
git show COMMIT:tools/serve_site.py > /tmp/serve_site_before.py). Everything on 127.0.0.1.
"""
import argparse
import os
import re
import socket
import subprocess
import sys
import time


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def figures(pid):
    with open(f"/proc/{pid}/status") as f:
        status = f.read()
    threads = int(re.search(r"^Threads:\s+(\d+)", status, re.M).group(1))
    rss_kb = int(re.search(r"^VmRSS:\s+(\d+)", status, re.M).group(1))
    sockets = 0
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            sockets += os.readlink(f"/proc/{pid}/fd/{fd}").startswith("socket:")
        except OSError:
            pass
    return threads, rss_kb, sockets


def answer_wait(port, patience_s):
    start = time.monotonic()
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=patience_s) as s:
            s.sendall(b"GET /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
            got = s.recv(12)
    except OSError:
        got = b""
    return time.monotonic() - start, got[9:12].decode() or "none"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--connections", type=int, default=900)
    parser.add_argument("--server", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "serve_site.py"))
    parser.add_argument("site")
    args = parser.parse_args()
    port = free_port()
    server = subprocess.Popen([sys.executable, args.server, "--port", str(port), args.site],
                              stderr=subprocess.DEVNULL)
    idle = []
    try:
        while True:
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError:
                time.sleep(0.05)
        time.sleep(0.5)
        threads, rss_kb, sockets = figures(server.pid)
        print(f"{args.server}")
        print(f"  at rest:                      {threads:5} threads {rss_kb / 1024:7.1f} MB {sockets:5} sockets")
        for _ in range(args.connections):
            try:
                s = socket.create_connection(("127.0.0.1", port), timeout=5)
                s.sendall(b"GET /index.html HTTP/1.1\r\n")  # and never the rest
                idle.append(s)
            except OSError:
                pass  # not taken up (past the server's limit and its backlog)
        time.sleep(2)
        threads, rss_kb, sockets = figures(server.pid)
        print(f"  {len(idle):4} idle connections, 2 s:   {threads:5} threads {rss_kb / 1024:7.1f} MB "
              f"{sockets:5} sockets")
        waited, status = answer_wait(port, 120)
        print(f"  a request meanwhile:          answered {status} after {waited:.2f} s")
        time.sleep(1)
        threads, rss_kb, sockets = figures(server.pid)
        print(f"  after it:                     {threads:5} threads {rss_kb / 1024:7.1f} MB {sockets:5} sockets")
    finally:
        for s in idle:
            s.close()
        server.kill()
        server.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
