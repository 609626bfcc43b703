#!/usr/bin/python3
"""The browser build as an app, in headless Chromium, served as tools/serve_site.py serves it.

    app_test.py --karpo build/karpo --site build-web/site [--work DIR]

The loading line counts the wasm's bytes and gives way to the first picture; the manifest and its
icons pass Chromium's installability check; the files come compressed; the
page, once opened, plays a whole game with the network cut (pixel for pixel as the headless runner);
a new build's files are taken on the next visit and the old build's cache is dropped; F10's shape is
remembered across a reload; the status line says when the page was paused in the background; the
service worker keeps the build's own files alone (a recording of "?replay=", even one refused as
too large, comes from the network each time) and keeps the page as the page whatever other address
of the site the tab opens. These on the test build's site (the players' with karpoTest and stepped
play added); then the site players get: installable, compressed, its loading line giving way to the
first picture, and none of the test build's hooks (karpoTest, stepped play, karpo.stats, the
measuring script's exports).
"""
import json
import os
import re
import shutil
import socket
import struct
import subprocess
import sys
import threading
import time
import urllib.parse
import urllib.request

from selenium.common.exceptions import WebDriverException
from selenium.webdriver.common.keys import Keys

from browser_test import PLAY_CLOCK, Failure, Page, play, report_failure, run_native, test_command_line

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SOURCE, "tools"))
import serve_site  # noqa: E402


class CuttableNetwork:
    """The site served by tools/serve_site.py behind a network that can be cut: while cut, every
    connection, those open included, is dropped unanswered."""

    def __init__(self, site):
        self.server = serve_site.serve(site, quiet=True)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.server_address = self.listener.getsockname()
        self.cut = False
        self.lock = threading.Lock()
        self.open = set()
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            if self.cut:
                client.close()
                continue
            pair = (client, socket.create_connection(self.server.server_address[:2]))
            with self.lock:
                self.open.update(pair)
            done = threading.Barrier(2, action=lambda pair=pair: self.drop(pair))
            for a, b in (pair, pair[::-1]):
                threading.Thread(target=self.relay, args=(a, b, done), daemon=True).start()

    @staticmethod
    def relay(a, b, done):
        try:
            while data := a.recv(1 << 16):
                b.sendall(data)
            b.shutdown(socket.SHUT_WR)
        except OSError:
            pass
        done.wait()

    def drop(self, sockets):
        with self.lock:
            for s in sockets:
                self.open.discard(s)
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
                s.close()

    def set_cut(self, cut):
        self.cut = cut
        if cut:
            with self.lock:
                for s in self.open:
                    try:
                        s.shutdown(socket.SHUT_RDWR)
                    except OSError:
                        pass

    def shutdown(self):
        self.listener.close()
        self.set_cut(True)
        self.server.shutdown()


class AppPage(Page):
    """The page served as a player's server serves it, over a network that can be cut."""

    def __init__(self, site, work):
        super().__init__(site, work)
        self.server.shutdown()
        self.server.server_close()
        self.server = CuttableNetwork(site)
        self.base = f"http://127.0.0.1:{self.server.server_address[1]}/"


def build_of(page):
    return page.js("const m = document.querySelector('meta[name=\"karpo-build\"]'); return m && m.content")


def wait_for_worker(page):
    page.until(lambda: page.js("return !!navigator.serviceWorker.controller"), "a service worker controlling the page")
    page.js("navigator.serviceWorker.ready.then(() => { window.workerReady = true; })")
    page.until(lambda: page.js("return window.workerReady === true"), "the service worker ready")


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure(f"{path} is not a PNG file")
    return struct.unpack(">II", head[16:24])


def check_manifest(page, site):
    manifest = page.driver.execute_cdp_cmd("Page.getAppManifest", {})
    if manifest.get("errors"):
        raise Failure(f"the manifest has errors: {manifest['errors']}")
    if not manifest.get("url", "").endswith("karpo.webmanifest"):
        raise Failure(f"the page names no manifest: {manifest.get('url')}")
    errors = page.driver.execute_cdp_cmd("Page.getInstallabilityErrors", {}).get("installabilityErrors", [])
    if errors:
        raise Failure(f"Chromium finds the page not installable: {errors}")
    for name, size in (("karpo-192.png", 192), ("karpo-512.png", 512), ("karpo-maskable-512.png", 512),
                       ("karpo-48.png", 48)):
        if png_size(os.path.join(site, "icons", name)) != (size, size):
            raise Failure(f"icons/{name} is not {size} x {size}")
    # What a browser is sent: the compressed copies, with the right types.
    for name, kind in (("karpo.wasm", "application/wasm"), ("karpo.webmanifest", "application/manifest+json"),
                       ("karpo.js", "text/javascript"), ("index.html", "text/html; charset=utf-8")):
        for accept, encoding in (("gzip, deflate, br", "br"), ("gzip", "gzip"), ("identity", None)):
            request = urllib.request.Request(page.base + name, headers={"Accept-Encoding": accept})
            with urllib.request.urlopen(request) as response:
                body = response.read()
                got = (response.headers.get("Content-Type"), response.headers.get("Content-Encoding"))
            if got != (kind, encoding):
                raise Failure(f"{name} for Accept-Encoding '{accept}' comes as {got}, not {(kind, encoding)}")
            with open(os.path.join(site, name + {"br": ".br", "gzip": ".gz", None: ""}[encoding]), "rb") as f:
                if body != f.read():
                    raise Failure(f"{name} for Accept-Encoding '{accept}' is not the file it should be")


def build_files(page, site):
    """The addresses of the build's own files, as the service worker names them."""
    with open(os.path.join(site, "sw.js"), encoding="utf-8") as f:
        listed = re.search(r"^const kFiles = (\[.*\]);", f.read(), re.M)
    if not listed:
        raise Failure("the site's sw.js lists no files")
    return {urllib.parse.urljoin(page.base, name) for name in json.loads(listed.group(1))}


def kept_addresses(page):
    return set(page.js("""return caches.keys()
        .then((names) => Promise.all(names.map((n) => caches.open(n).then((c) => c.keys()))))
        .then((lists) => lists.flat().map((r) => r.url))"""))


def check_recordings_unkept(page, site):
    """A recording named by "?replay=" comes from the network every time, and is never kept: not
    when it is refused as too large, not when the site replaces it."""
    largest = page.js("return Module._karpo_largest_recording()")
    with open(os.path.join(site, "large.keys"), "w") as f:
        f.write("wait 1\n" * (largest // 7 + 1000))
    visit(page, f"clock={PLAY_CLOCK}&replay=large.keys")
    said = page.until(page.status, "a word on the recording in the address")
    if "too large" not in said:
        size = os.path.getsize(os.path.join(site, "large.keys"))
        raise Failure(f"a recording of {size} bytes in the address: '{said}'")
    fetch = "return fetch('watched.keys', {cache: 'no-store'}).then((r) => r.text())"
    for text in ("clock 12:00:00.00\nwait 100\n", "clock 13:00:00.00\nwait 200\n"):
        with open(os.path.join(site, "watched.keys"), "w") as f:
            f.write(text)
        got = page.js(fetch)
        if got != text:
            raise Failure(f"watched.keys, replaced on the site by {text!r}, is fetched as {got!r}")
    extra = kept_addresses(page) - build_files(page, site)
    if extra:
        raise Failure(f"the service worker keeps what is not the build's: {sorted(extra)}")


def check_page_kept(page, site):
    """Other addresses of the site opened in the tab (the manifest, a folder, an icon, a missing
    file) leave the page kept for offline play the page."""
    for name in ("karpo.webmanifest", "icons/", "icons", "icons/karpo-48.png", "no-such-file.html"):
        page.driver.get(page.base + name)
    kept = page.js("return caches.match('index.html').then((r) => r ? r.text() : '')")
    if '<meta name="karpo-build"' not in kept:
        raise Failure(f"after other addresses of the site the page kept for offline play begins {kept[:80]!r}")


def visit(page, query):
    """The page in real time: its first picture drawn."""
    page.driver.get(page.base + "index.html?" + query)
    page.until(lambda: page.js("return !!(window.Module && Module.karpo && Module.karpo.stats.firstPictureMs !== null)"),
               "the first picture")


def check_players_site(site, work):
    """The site players get, as they get it: the test build's hooks are not in it."""
    page = AppPage(site, os.path.join(work, "players"))
    try:
        page.driver.get(page.base + f"index.html?stepped&clock={PLAY_CLOCK}")
        page.until(lambda: page.js("return document.getElementById('loading').hidden"), "the first picture")
        page.until(lambda: page.canvas_rgb() != bytes(640 * 400 * 3), "a picture on the canvas")
        check_manifest(page, site)
        hooks = page.js("""return ['karpoTest', 'karpoHooks'].filter((n) => n in window)
                             .concat(['stats', 'nextStep', 'stepKeys'].filter((n) => Module.karpo[n] !== undefined))
                             .concat(['_karpo_compose_ms', '_karpo_game_time'].filter((n) => n in Module));""")
        if hooks:
            raise Failure(f"the site players get has the test build's {hooks}")
        # "?stepped" is nothing to it: the game runs on from the title to the records screen by itself.
        title = page.canvas_rgb()
        page.until(lambda: page.canvas_rgb() != title, "the game going on from the title")
    finally:
        page.close()


def main():
    given = test_command_line(__doc__, "app test", needed=("sw.js",))
    if not given:
        return 2
    args, karpo, work = given
    icon = os.path.join(os.path.dirname(args.site), "icons", "karpo.pam")
    if not os.path.exists(icon):
        print(f"app test: no icon's figure at {icon}: build it first", file=sys.stderr)
        return 2
    site = os.path.join(work, "site")
    shutil.rmtree(site, ignore_errors=True)
    shutil.copytree(args.test_site, site)
    native = os.path.join(work, "native")
    shutil.rmtree(native, ignore_errors=True)
    shots = run_native(karpo, os.path.join(HERE, "play.keys"), PLAY_CLOCK, native)

    page = AppPage(site, work)
    step = "the first visit"
    try:
        visit(page, f"clock={PLAY_CLOCK}")
        first_build = build_of(page)
        got, hidden = page.js("return [Module.karpo.stats.wasmBytesReceived, document.getElementById('loading').hidden]")
        if got != os.path.getsize(os.path.join(site, "karpo.wasm")) or not hidden:
            raise Failure(f"the loading line counted {got} bytes of the wasm and is {'' if hidden else 'still '}shown")
        wait_for_worker(page)

        step = "the manifest and the icons"
        check_manifest(page, site)

        step = "the picture's shape remembered"
        page.press([Keys.F10])
        page.until(lambda: page.js("return localStorage.getItem('karpo.picture')") == "4:3 fit", "F10 kept in storage")
        visit(page, f"clock={PLAY_CLOCK}")
        ratio = page.js("const s = document.getElementById('screen'); return parseFloat(s.style.height) / parseFloat(s.style.width)")
        if abs(ratio - 0.75) > 0.01:
            raise Failure(f"after a reload the picture is {ratio:.3f} as high as wide, not 4:3's 0.75")
        page.js("localStorage.removeItem('karpo.picture')")

        step = "a pause in the background"
        tab = page.driver.current_window_handle
        page.driver.switch_to.new_window("tab")
        time.sleep(1)  # any time at all: the word is the same
        page.driver.close()
        page.driver.switch_to.window(tab)
        said = page.until(page.status, "a word on the pause")
        if "paused" not in said:
            raise Failure(f"after a time in the background the status line reads '{said}'")

        step = "recordings from the network, never kept"
        check_recordings_unkept(page, site)

        step = "the page kept as the page"
        check_page_kept(page, site)

        step = "a whole game offline"
        page.driver.execute_cdp_cmd("Network.enable", {})
        page.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
        page.server.set_cut(True)
        page.js("localStorage.clear()")
        try:
            page.open(f"stepped&clock={PLAY_CLOCK}")
        except WebDriverException as e:
            raise Failure(f"the page did not load with the network cut: {e.msg}")
        if build_of(page) != first_build:
            raise Failure(f"offline the page is build {build_of(page)}, not {first_build}")
        play(page, os.path.join(HERE, "play.keys"), shots, work, "play.keys offline")

        step = "a new build on the next visit"
        page.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
        page.server.set_cut(False)
        with open(os.path.join(site, "karpo.js"), "a") as f:
            f.write("\n// another build\n")
        subprocess.run([sys.executable, os.path.join(SOURCE, "tools", "make_site.py"), site, "9.9.9", icon,
                        os.path.join(SOURCE, "src", "host", "web", "sw.js"),
                        os.path.join(SOURCE, "src", "host", "web", "index.html"),
                        os.path.join(SOURCE, "src", "host", "web", "karpo.webmanifest")],
                       check=True, stderr=subprocess.DEVNULL)
        visit(page, f"clock={PLAY_CLOCK}")
        new_build = build_of(page)
        if not new_build.startswith("9.9.9-") or new_build == first_build:
            raise Failure(f"the visit after a new build shows build {new_build} (the first was {first_build})")
        page.until(lambda: page.js("return caches.keys().then((k) => k.join(' '))") == "karpo-" + new_build,
                   f"the cache of build {new_build} alone")
    except Failure as failure:
        report_failure("app test", step, failure, page)
        return 1
    finally:
        page.close()
    try:
        check_players_site(args.site, work)
    except Failure as failure:
        print(f"app test: the site players get: {failure}", file=sys.stderr)
        return 1
    print("app test: passed (installable, compressed, remembered, paused, recordings unkept, the page kept, offline, "
          "a new build taken; "
          "the site players get installable, compressed, without the test build's hooks)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
