#!/usr/bin/python3
"""tools/serve_site.py as a player runs it, met by clients that misbehave:

    serve_test.py        (tools/setup.sh test runs it; -v names each case)

Many connections that never finish a request hold neither a thread each nor a socket each past the
server's limit (the test's: 50), are closed once idle, and the server still answers; malformed requests are answered
400 (the server goes on); a folder's files are never listed; the compressed copies and the types are
as a browser needs them. The server runs as its own process on 127.0.0.1 with a short idle timeout.
"""
import os
import re
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(os.path.dirname(os.path.dirname(HERE)), "tools", "serve_site.py")
sys.path.insert(0, os.path.dirname(SERVER))
import serve_site  # noqa: E402

IDLE_TIMEOUT_S = 2
LIMIT = 50  # connections open at once
PATIENCE_S = 120  # for what must come at all; nothing here is timed


def wait_for(condition, what):
    deadline = time.monotonic() + PATIENCE_S
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError(f"never: {what}")


def start_server(site, *options):
    """tools/serve_site.py serving `site` on a free port of 127.0.0.1: (its process, the port)."""
    server = subprocess.Popen([sys.executable, SERVER, "--port", "0", "--quiet", "--connections", str(LIMIT),
                               *options, site], stderr=subprocess.PIPE)
    line = b""
    deadline = time.monotonic() + PATIENCE_S
    while not line.endswith(b"\n") and time.monotonic() < deadline:
        if select.select([server.stderr], [], [], 1)[0]:
            byte = os.read(server.stderr.fileno(), 1)
            if not byte:
                break
            line += byte
    found = re.search(rb"http://127\.0\.0\.1:(\d+)/", line)
    if not found:
        stop_server(server)
        raise AssertionError(f"the server did not say where it listens: {line!r}")
    return server, int(found.group(1))


def stop_server(server):
    server.kill()
    server.wait()
    server.stderr.close()


def threads_and_sockets(pid):
    with open(f"/proc/{pid}/status") as f:
        threads = int(re.search(r"^Threads:\s+(\d+)", f.read(), re.M).group(1))
    fds = f"/proc/{pid}/fd"
    sockets = 0
    for fd in os.listdir(fds):
        try:
            sockets += os.readlink(os.path.join(fds, fd)).startswith("socket:")
        except OSError:
            pass  # closed meanwhile
    return threads, sockets


def open_idle(port, count):
    """`count` connections that never finish a request (half of them send a part of one)."""
    idle = []
    for k in range(count):
        s = socket.create_connection(("127.0.0.1", port), timeout=PATIENCE_S)
        if k % 2:
            s.sendall(b"GET /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\n")
        idle.append(s)
    return idle


class ServedSite(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.site = tempfile.mkdtemp(prefix="karpo-serve-")
        files = {"index.html": b"<!doctype html><p>the page\n", "index.html.gz": b"gzip'd page",
                 "index.html.br": b"brotli'd page", "sw.js": b"// worker\n", "karpo.wasm": b"\0asm",
                 "karpo.webmanifest": b"{}\n", "icons/karpo-48.png": b"\x89PNG", "notes/index.html": b"notes\n"}
        for name, data in files.items():
            os.makedirs(os.path.dirname(os.path.join(cls.site, name)), exist_ok=True)
            with open(os.path.join(cls.site, name), "wb") as f:
                f.write(data)
        cls.files = files
        cls.server, cls.port = start_server(cls.site, "--idle-timeout", str(IDLE_TIMEOUT_S))

    @classmethod
    def tearDownClass(cls):
        stop_server(cls.server)
        shutil.rmtree(cls.site, ignore_errors=True)

    def exchange(self, raw, port=None):
        """The server's whole answer to the bytes `raw` on a connection of their own: (the status,
        the headers by lower-case name, the body)."""
        with socket.create_connection(("127.0.0.1", port or self.port), timeout=PATIENCE_S) as s:
            s.sendall(raw)
            s.shutdown(socket.SHUT_WR)
            data = b""
            while chunk := s.recv(1 << 16):
                data += chunk
        head, _, body = data.partition(b"\r\n\r\n")
        lines = head.decode("latin-1").split("\r\n")
        self.assertRegex(lines[0], r"^HTTP/1\.[01] \d{3} ", f"the answer to {raw!r}")
        headers = dict((k.strip().lower(), v.strip()) for k, _, v in (h.partition(":") for h in lines[1:]))
        return int(lines[0].split()[1]), headers, body

    def get(self, path, *headers, port=None):
        request = f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
        return self.exchange((request + "".join(h + "\r\n" for h in headers) + "\r\n").encode("latin-1"), port)

    def test_malformed_requests_are_answered_400(self):
        cases = [
            ("a weight that is no number", self.get("/", "Accept-Encoding: br;q=x")),
            ("a weight past 1", self.get("/", "Accept-Encoding: gzip;q=7")),
            ("a NUL in the path", self.get("/%00")),
            ("a NUL inside a name", self.get("/index.html%00.txt")),
            ("a path that is not UTF-8", self.get("/%ff")),
            ("a path out of the site", self.get("/../etc/passwd")),
            ("a quoted path out of the site", self.get("/%2e%2e/%2e%2e/etc/passwd")),
            ("a header with no colon", self.exchange(b"GET / HTTP/1.1\r\nHost: a\r\nno colon here\r\n\r\n")),
            ("a request line of one word", self.exchange(b"GET\r\n\r\n")),
        ]
        for what, (status, _, _) in cases:
            with self.subTest(what):
                self.assertEqual(status, 400)
        self.assertEqual(self.get("/")[0], 200, "the server after the malformed requests")

    def test_no_folder_is_listed(self):
        for path in ("/icons/", "/icons", "/icons/.", "/notes/../icons/"):
            with self.subTest(path):
                status, _, body = self.get(path)
                self.assertIn(status, (400, 404))
                self.assertNotIn(b"karpo-48", body)
        status, headers, _ = self.get("/notes?x=1")
        self.assertEqual((status, headers.get("location")), (301, "/notes/?x=1"))
        self.assertEqual(self.get("/notes/")[2], b"notes\n")

    def test_the_files_as_a_browser_needs_them(self):
        for accept, body, encoding in (("gzip, deflate, br", "index.html.br", "br"),
                                       ("br;q=0, gzip", "index.html.gz", "gzip"),
                                       ("br;q=0.000, gzip;q=0.5", "index.html.gz", "gzip"),
                                       ("identity", "index.html", None)):
            with self.subTest(accept):
                status, headers, got = self.get("/index.html", "Accept-Encoding: " + accept)
                self.assertEqual((status, headers.get("content-encoding"), got), (200, encoding, self.files[body]))
                self.assertEqual(headers.get("vary"), "Accept-Encoding")
                self.assertEqual(headers.get("cache-control"), "no-cache")
        for path, kind in (("/", "text/html; charset=utf-8"), ("/karpo.wasm", "application/wasm"),
                           ("/karpo.webmanifest", "application/manifest+json"), ("/sw.js", "text/javascript"),
                           ("/icons/karpo-48.png", "image/png")):
            with self.subTest(path):
                status, headers, _ = self.get(path)
                self.assertEqual((status, headers.get("content-type")), (200, kind))
        self.assertEqual(self.get("/no-such-file")[0], 404)

    def test_idle_connections_hold_no_thread(self):
        # A server that closes none of them while the test lasts: it answers with them all open.
        server, port = start_server(self.site, "--idle-timeout", str(10 * PATIENCE_S))
        idle = []
        try:
            idle = open_idle(port, LIMIT - 10)
            self.assertEqual(self.get("/", port=port)[0], 200, f"the answer with {len(idle)} idle connections")
            threads, _ = threads_and_sockets(server.pid)
            self.assertLessEqual(threads, serve_site.THREADS + 4, f"threads with {len(idle)} idle connections")
        finally:
            for s in idle:
                s.close()
            stop_server(server)

    def test_idle_connections_are_bounded_and_closed(self):
        idle = []
        try:
            idle = open_idle(self.port, 3 * LIMIT)
            # However many the server has taken up by now, it holds a few threads and at most its
            # limit of connections.
            threads, sockets = threads_and_sockets(self.server.pid)
            self.assertLessEqual(threads, serve_site.THREADS + 4, f"threads with {len(idle)} idle connections")
            self.assertLessEqual(sockets, LIMIT + 1, f"sockets with {len(idle)} idle connections")
            # It still answers, and closes every idle connection, those waiting past its limit too.
            self.assertEqual(self.get("/")[0], 200)
            for s in idle:
                try:
                    left = s.recv(1 << 16)
                except ConnectionResetError:
                    left = b""
                self.assertEqual(left, b"", "what an idle connection got before it was closed")
            threads, _ = threads_and_sockets(self.server.pid)
            self.assertLessEqual(threads, serve_site.THREADS + 4, "threads after the idle connections")
        finally:
            for s in idle:
                s.close()
        wait_for(lambda: threads_and_sockets(self.server.pid)[1] <= 1, "the server's sockets back to its own")
        self.assertEqual(self.get("/")[0], 200)


if __name__ == "__main__":
    unittest.main()
