#!/usr/bin/python3
"""Serves the browser's site as static files, the way a well-set web server does:

    serve_site.py [--bind ADDRESS] [--port PORT] SITE      (tools/setup.sh web runs it)

A file with a precompressed copy beside it (karpo.wasm.br, karpo.wasm.gz, made by the build) is sent
as that copy with Content-Encoding when the browser accepts it (brotli first, then gzip), with
Vary: Accept-Encoding; every file goes with its right type (application/wasm,
application/manifest+json, text/javascript). The page and the service worker are asked to be checked
again on each visit, so a new build is seen at once.
"""
import argparse
import functools
import http.server
import os
import sys

TYPES = {".wasm": "application/wasm", ".js": "text/javascript", ".webmanifest": "application/manifest+json",
         ".html": "text/html; charset=utf-8", ".png": "image/png", ".json": "application/json"}
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))


def accepted(header):
    """The encodings an Accept-Encoding header allows (q=0 refuses one)."""
    out = set()
    for part in (header or "").split(","):
        name, _, params = part.strip().partition(";")
        q = params.strip()
        if q.startswith("q=") and float(q[2:] or 0) == 0:
            continue
        if name:
            out.add(name.strip().lower())
    return out


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}
    quiet = False

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            index = os.path.join(path, "index.html")
            if not self.path.split("?")[0].endswith("/"):
                return super().send_head()  # the redirect to the folder's address
            path = index
        if not os.path.isfile(path):
            return super().send_head()
        allowed = accepted(self.headers.get("Accept-Encoding"))
        sent, encoding = path, None
        for name, suffix in ENCODINGS:
            if name in allowed and os.path.isfile(path + suffix):
                sent, encoding = path + suffix, name
                break
        try:
            f = open(sent, "rb")
        except OSError:
            self.send_error(404, "File not found")
            return None
        stat = os.fstat(f.fileno())
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Length", str(stat.st_size))
        self.send_header("Last-Modified", self.date_time_string(int(stat.st_mtime)))
        if encoding:
            self.send_header("Content-Encoding", encoding)
        if any(os.path.isfile(path + suffix) for _, suffix in ENCODINGS):
            self.send_header("Vary", "Accept-Encoding")
        if os.path.basename(path) in ("index.html", "sw.js"):
            self.send_header("Cache-Control", "no-cache")
        self.end_headers()
        return f

    def log_message(self, *args):
        if not self.quiet:
            super().log_message(*args)


def serve(site, bind="127.0.0.1", port=0, quiet=False):
    """A server for SITE in a ThreadingHTTPServer (port 0: any free port); the caller runs it."""
    handler = functools.partial(type("Handler", (SiteHandler,), {"quiet": quiet}), directory=site)
    return http.server.ThreadingHTTPServer((bind, port), handler)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--bind", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=8000)
    parser.add_argument("site")
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.site, "index.html")):
        print(f"serve_site: no site in {args.site} (build it with tools/setup.sh web)", file=sys.stderr)
        return 1
    try:
        server = serve(args.site, args.bind, args.port)
    except OSError as e:
        print(f"serve_site: cannot listen on {args.bind}:{args.port}: {e.strerror}", file=sys.stderr)
        return 1
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
