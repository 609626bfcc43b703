#!/usr/bin/python3
"""Serves the browser's site as static files, the way a well-set web server does:

    serve_site.py [--bind ADDRESS] [--port PORT] [--idle-timeout SECONDS] SITE
                                                          (tools/setup.sh web runs it)

A file with a precompressed copy beside it (karpo.wasm.br, karpo.wasm.gz, made by the build) is sent
as that copy with Content-Encoding when the browser accepts it (brotli first, then gzip), with
Vary: Accept-Encoding; every file goes with its right type (application/wasm,
application/manifest+json, text/javascript). The page and the service worker are asked to be checked
again on each visit, so a new build is seen at once. A folder's address gives its index.html, never
a list of its files.

The connections are waitress's: a few threads answer whole requests, while connections that are
only open (or still sending) wait in one loop and are closed once idle for the idle timeout; past
--connections open at once (1000) new ones wait to be accepted. A malformed request is answered 400.
"""
import argparse
import email.utils
import logging
import os
import resource
import sys

import waitress
import waitress.wasyncore

TYPES = {".wasm": "application/wasm", ".js": "text/javascript", ".webmanifest": "application/manifest+json",
         ".html": "text/html; charset=utf-8", ".png": "image/png", ".json": "application/json",
         ".txt": "text/plain; charset=utf-8", ".keys": "text/plain; charset=utf-8", ".ico": "image/x-icon",
         ".dat": "application/octet-stream"}
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))
REVALIDATED = ("index.html", "sw.js")  # Cache-Control: no-cache
THREADS = 4
CONNECTIONS = 1000  # open at once; past it new ones wait to be accepted
IDLE_TIMEOUT_S = 20

REASONS = {200: "OK", 301: "Moved Permanently", 304: "Not Modified", 400: "Bad Request", 404: "Not Found",
           405: "Method Not Allowed"}


class BadRequest(Exception):
    pass


def accepted(header):
    """The encodings an Accept-Encoding header allows (q=0 refuses one); BadRequest if malformed."""
    out = set()
    for part in (header or "").split(","):
        name, *params = (p.strip() for p in part.split(";"))
        for param in params:
            key, _, value = param.partition("=")
            if key.strip().lower() != "q":
                continue
            try:
                q = float(value)
            except ValueError:
                raise BadRequest(f"Accept-Encoding has a weight that is no number: {param!r}")
            if not 0 <= q <= 1:
                raise BadRequest(f"Accept-Encoding has a weight outside 0 to 1: {param!r}")
            if q == 0:
                name = ""
        if name:
            out.add(name.lower())
    return out


def file_of(root, path_info):
    """The file under root that a request's path names (a folder's index.html) and whether it named
    a folder, or None; BadRequest for a path no file can have."""
    try:
        path = path_info.encode("latin-1").decode("utf-8")
    except UnicodeError:
        raise BadRequest("the path is not UTF-8")
    parts = [p for p in path.split("/") if p not in ("", ".")]
    if "\0" in path or ".." in parts:
        raise BadRequest("the path names no file")
    full = os.path.join(root, *parts)
    folder = os.path.isdir(full)
    if folder:
        full = os.path.join(full, "index.html")
    real = os.path.realpath(full)
    if not real.startswith(root + os.sep) or not os.path.isfile(real):
        return None
    return full, folder


def site_app(site, log=None):
    """The WSGI application that serves the folder `site`; `log`, if given, is called with one line
    per request."""
    root = os.path.realpath(site)

    def app(environ, start_response):
        method = environ["REQUEST_METHOD"]
        path_info = environ.get("PATH_INFO", "")

        def logged(status, size=""):
            if log:
                uri = ascii(environ.get("REQUEST_URI", ""))[1:-1]
                log(f'{environ.get("REMOTE_ADDR", "-")} "{method} {uri}" {status} {size}'.rstrip())

        def answer(status, headers=(), body=b""):
            logged(status)
            text = b"" if status in (301, 304) else body or f"{status} {REASONS[status]}\n".encode()
            start_response(f"{status} {REASONS[status]}", [("Content-Length", str(len(text)))] + list(headers))
            return [b"" if method == "HEAD" else text]

        if not method:
            return answer(400, body=b"400 Bad Request: no request line\n")
        if method not in ("GET", "HEAD"):
            return answer(405, [("Allow", "GET, HEAD")])
        try:
            found = file_of(root, path_info)
            allowed = accepted(environ.get("HTTP_ACCEPT_ENCODING"))
        except BadRequest as e:
            return answer(400, body=f"400 Bad Request: {e}\n".encode())
        if found is None:
            return answer(404)
        path, folder = found
        if folder and not path_info.endswith("/"):
            query = environ.get("QUERY_STRING")
            return answer(301, [("Location", path_info + "/" + ("?" + query if query else ""))])
        sent, encoding = path, None
        for name, suffix in ENCODINGS:
            if name in allowed and os.path.isfile(path + suffix):
                sent, encoding = path + suffix, name
                break
        try:
            f = open(sent, "rb")
        except OSError:
            return answer(404)
        mtime = int(os.fstat(f.fileno()).st_mtime)
        headers = [("Content-Type", TYPES.get(os.path.splitext(path)[1], "application/octet-stream")),
                   ("Last-Modified", email.utils.formatdate(mtime, usegmt=True))]
        if encoding:
            headers.append(("Content-Encoding", encoding))
        if any(os.path.isfile(path + suffix) for _, suffix in ENCODINGS):
            headers.append(("Vary", "Accept-Encoding"))
        if os.path.basename(path) in REVALIDATED:
            headers.append(("Cache-Control", "no-cache"))
        since = environ.get("HTTP_IF_MODIFIED_SINCE")
        try:
            unchanged = since and email.utils.parsedate_to_datetime(since).timestamp() >= mtime
        except (TypeError, ValueError):
            unchanged = False  # a date that does not parse is no condition
        if unchanged:
            f.close()
            return answer(304, headers)
        size = os.fstat(f.fileno()).st_size
        logged(200, size)
        start_response("200 OK", [("Content-Length", str(size))] + headers)
        if method == "HEAD":
            f.close()
            return [b""]
        return environ["wsgi.file_wrapper"](f, 1 << 16)

    return app


class Server:
    """The site's server, listening from its making: serve_forever() runs it until shutdown() (from
    another thread); server_address is where it listens."""

    def __init__(self, site, bind, port, quiet, idle_timeout_s, connections):
        def log(line):
            print("serve_site:", line, file=sys.stderr)
        # waitress's own words (the connection limit reached, a socket's error) only when not quiet.
        logging.getLogger("waitress").setLevel(logging.ERROR if quiet else logging.WARNING)
        self.inner = waitress.create_server(
            site_app(site, None if quiet else log), host=bind, port=port, threads=THREADS,
            connection_limit=connections, channel_timeout=idle_timeout_s,
            cleanup_interval=max(1, min(10, idle_timeout_s // 2)), ident="karpo", clear_untrusted_proxy_headers=True)
        self.server_address = (self.inner.effective_host, self.inner.effective_port)

    def serve_forever(self):
        self.inner.run()

    def shutdown(self):
        def close_all():
            waitress.wasyncore.close_all(self.inner._map, ignore_all=True)
        self.inner.trigger.pull_trigger(close_all)
        self.inner.task_dispatcher.shutdown(timeout=5)


def open_files_allowed(wanted):
    """The open files this process may have, raised towards `wanted` where the hard limit allows."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft != resource.RLIM_INFINITY and soft < wanted:
        soft = wanted if hard == resource.RLIM_INFINITY else min(wanted, hard)
        resource.setrlimit(resource.RLIMIT_NOFILE, (soft, hard))
    return soft


def serve(site, bind="127.0.0.1", port=0, quiet=False, idle_timeout_s=IDLE_TIMEOUT_S, connections=CONNECTIONS):
    """A server for SITE (port 0: any free port); the caller runs it. Its connections stay within the
    open files allowed, with room for the files it sends."""
    connections = max(1, min(connections, open_files_allowed(connections + 64) - 64))
    return Server(site, bind, port, quiet, idle_timeout_s, connections)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--bind", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=8000, help="0: any free port (the line on stderr names it)")
    parser.add_argument("--idle-timeout", type=int, default=IDLE_TIMEOUT_S, metavar="SECONDS",
                        help=f"close a connection idle this long (default {IDLE_TIMEOUT_S})")
    parser.add_argument("--connections", type=int, default=CONNECTIONS, metavar="N",
                        help=f"connections open at once (default {CONNECTIONS}); past them new ones wait")
    parser.add_argument("--quiet", action="store_true", help="no line for each request")
    parser.add_argument("site")
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.site, "index.html")):
        print(f"serve_site: no site in {args.site} (build it with tools/setup.sh web)", file=sys.stderr)
        return 1
    if args.idle_timeout < 1 or args.connections < 1:
        parser.error("--idle-timeout and --connections must be 1 or more")
    try:
        server = serve(args.site, args.bind, args.port, args.quiet, args.idle_timeout, args.connections)
    except OSError as e:
        print(f"serve_site: cannot listen on {args.bind}:{args.port}: {e.strerror}", file=sys.stderr)
        return 1
    host, port = server.server_address[:2]
    print(f"serve_site: serving {args.site} on http://{host}:{port}/", file=sys.stderr, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
