#!/usr/bin/python3
"""The browser build played in headless Chromium with real key events, against the headless runner.

    browser_test.py --karpo build/src/host/karpo --site build-web/site [--work DIR]

Each key script in tests/web is played twice: by `karpo --headless` and by the test build's page in
stepped mode (src/host/web/stepped_host.h), where the game waits at each step of the script for the
test's key events. Every snapshot line compares the page's canvas with the runner's screen.png pixel
for pixel, and the records the page downloads with its own button with the runner's karpo.dat byte
for byte. Then: the records survive a reload; a file that is not a records file is refused and
changes nothing; a records file loaded with the page's button comes back from its download and shows
on the records screen as the desktop shows it; two pages open at once, saving different slots, keep
both; keys typed into the page playing in real time reach the game; a save into a slot another page
holds is refused as the desktop refuses a locked slot; entries of the storage that are not slots 1
to 9 (a number written another way, a slot past 9, a value that is not a slot) are named once and
ignored; a slot's digits in upper case are read; a file larger than the records is refused by its
size and changes nothing.
"""
import argparse
import base64
import fcntl
import functools
import http.server
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
PLAY_CLOCK = "23:59:59.99"
RELOAD_CLOCK = "12:00:00.00"
# Nothing here waits on luck: each wait below is for something the page must do, with room to spare.
PATIENCE_S = 60

NAMED_KEYS = {"up": Keys.ARROW_UP, "down": Keys.ARROW_DOWN, "left": Keys.ARROW_LEFT,
              "right": Keys.ARROW_RIGHT, "enter": Keys.ENTER, "backspace": Keys.BACKSPACE,
              "space": " ", "esc": Keys.ESCAPE}


class Failure(Exception):
    pass


# ---------------------------------------------------------------- key scripts and the native run

def read_script(path):
    """The script's commands as (command, argument) pairs, comments and blank lines left out."""
    commands = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            command, _, rest = line.partition(" ")
            if command != "type":
                rest = rest.split("#")[0].strip()
            commands.append((command, rest))
    return commands


def write_script(commands, path, clock=None):
    """(command, argument) pairs written to `path` as a key script, after a clock line when given."""
    with open(path, "w", encoding="utf-8") as f:
        if clock:
            f.write(f"clock {clock}\n")
        for command, argument in commands:
            f.write(f"{command} {argument}\n")
    return path


def run_native(karpo, script, clock, folder, records=None):
    """The headless runner on `script` in `folder`, which keeps its karpo.dat: the snapshots folder.
    `clock`: the first clock reading (None: the script's own clock line); `records`: the karpo.dat
    written into the folder first (None: the folder's as it is)."""
    os.makedirs(folder, exist_ok=True)
    if records is not None:
        with open(os.path.join(folder, "karpo.dat"), "wb") as f:
            f.write(records)
    shots = os.path.join(folder, "shots")
    shutil.rmtree(shots, ignore_errors=True)
    clock_option = ["--clock", clock] if clock else []
    result = subprocess.run([karpo, "--headless", *clock_option, "--keys", script, "--snapshot", shots],
                            cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=600)
    if result.returncode not in (0, 3):
        raise Failure(f"karpo --headless --keys {script} ended with {result.returncode}: {result.stderr.decode()}")
    return shots


def run_native_with_slot_held(karpo, script, clock, folder, slot):
    """The headless runner while this process holds a read lock on the slot: reads pass, writes not."""
    fd = os.open(os.path.join(folder, "karpo.dat"), os.O_RDWR | os.O_CREAT, 0o666)
    try:
        fcntl.lockf(fd, fcntl.LOCK_SH, 128, (slot - 1) * 128, os.SEEK_SET)
        return subprocess.run([karpo, "--headless", "--clock", clock, "--keys", script], cwd=folder,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=600)
    finally:
        os.close(fd)


def decode_png_rgb(data, what):
    """The pixels of an 8-bit RGB or RGBA PNG as RGB bytes, row by row: (width, height, bytes)."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure(f"{what}: not a PNG file")
    pos, idat, width, height, channels = 8, b"", 0, 0, 3
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace != 0:
                raise Failure(f"{what}: not an 8-bit RGB or RGBA PNG")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    n = channels
    stride = width * n
    out = bytearray()
    previous = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if kind == 2:
            line = bytearray((a + b) & 255 for a, b in zip(line, previous))
        elif kind != 0:
            for i in range(stride):
                a = line[i - n] if i >= n else 0
                b = previous[i]
                c = previous[i - n] if i >= n else 0
                if kind == 1:
                    line[i] = (line[i] + a) & 255
                elif kind == 3:
                    line[i] = (line[i] + (a + b) // 2) & 255
                elif kind == 4:
                    p = a + b - c
                    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                    line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        previous = line
        if n == 3:
            out += line
        else:
            rgb = bytearray(line)
            del rgb[3::4]
            out += rgb
    return width, height, bytes(out)


def read_png_rgb(path):
    """The pixels of the PNG file at `path` (what the headless runner writes): see decode_png_rgb."""
    with open(path, "rb") as f:
        return decode_png_rgb(f.read(), path)


# ---------------------------------------------------------------- the page

class Page:
    def __init__(self, site, work, handler=None):
        """The site served (by `handler`, a request handler class; by default QuietHandler) to a
        headless Chromium that downloads into work/downloads."""
        handler = functools.partial(handler or QuietHandler, directory=site)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.base = f"http://127.0.0.1:{self.server.server_address[1]}/"
        self.downloads = os.path.join(work, "downloads")
        os.makedirs(self.downloads, exist_ok=True)
        options = webdriver.ChromeOptions()
        options.binary_location = os.environ.get("KARPO_CHROMIUM", "/usr/bin/chromium")
        for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--window-size=1300,1000", "--force-color-profile=srgb"):
            options.add_argument(flag)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        options.add_argument("--user-data-dir=" + os.path.join(work, "profile"))
        options.add_experimental_option("prefs", {"download.default_directory": self.downloads,
                                                  "download.prompt_for_download": False})
        service = Service(os.environ.get("KARPO_CHROMEDRIVER", "/usr/bin/chromedriver"))
        self.driver = webdriver.Chrome(service=service, options=options)
        self.driver.execute_cdp_cmd("Page.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": self.downloads})

    def close(self):
        self.driver.quit()
        self.server.shutdown()

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def open(self, query):
        self.driver.get(self.base + "index.html?" + query)
        self.until(lambda: self.js("return window.karpoTest && (karpoTest.waiting !== null || karpoTest.ended !== null)"),
                   "the game to start")

    def until(self, condition, what):
        deadline = time.monotonic() + PATIENCE_S
        while time.monotonic() < deadline:
            value = condition()
            if value:
                return value
            time.sleep(0.01)
        raise Failure(f"the page never got to {what}")

    def canvas_rgb(self):
        data = self.js("""
            const d = Module.karpo.picture().getContext('2d').getImageData(0, 0, 640, 400).data;
            const rgb = new Uint8Array(640 * 400 * 3);
            for (let i = 0, j = 0; i < d.length; i += 4) { rgb[j++] = d[i]; rgb[j++] = d[i + 1]; rgb[j++] = d[i + 2]; }
            let s = '';
            for (let i = 0; i < rgb.length; i += 0x8000) s += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
            return btoa(s);""")
        return base64.b64decode(data)

    def shown_rgb(self):
        """The picture as the tab shows it, what the player sees: a screenshot of the canvas's place
        in the tab, anything the page lays over the picture included. For it the page shows the
        picture at a whole scale (Shift+F10's, 1:1), each of its pixels an N x N block of the
        screen's, which is brought back to 640 x 400 exactly: every block must be of one colour.
        The player's layout is given back after. (The screenshot is the tab's whole, in the screen's
        pixels, cut to the canvas's place.)"""
        was = self.js("return Module.karpo.shownLayout()")
        self.js("Module.karpo.setLayout(false, false)")
        try:
            place = self.js("const r = document.getElementById('screen').getBoundingClientRect();"
                            "return [r.left, r.top, r.width, devicePixelRatio];")
            # Two frames drawn since the layout changed, so the tab shows what it now holds.
            self.driver.execute_async_script("const done = arguments[0];"
                                             "requestAnimationFrame(() => requestAnimationFrame(() => done()));")
            png = base64.b64decode(self.driver.execute_cdp_cmd("Page.captureScreenshot", {"format": "png"})["data"])
        finally:
            self.js("Module.karpo.setLayout(arguments[0], arguments[1])", was["fourThree"], was["fit"])
        left, top, css_width, ratio = place
        width, height, rgb = decode_png_rgb(png, "the tab's screenshot")
        scale = round(css_width * ratio) // 640
        # The browser puts the canvas at whole CSS pixels, a half rounded up.
        x0, y0 = round(math.floor(left + 0.5) * ratio), round(math.floor(top + 0.5) * ratio)
        if scale < 1 or round(css_width * ratio) != 640 * scale or x0 + 640 * scale > width or y0 + 400 * scale > height:
            raise Failure(f"the tab shows the picture {css_width * ratio} screen pixels wide at ({x0}, {y0}) in "
                          f"{width} x {height}: no whole scale of 640 x 400 in view")
        stride = width * 3
        out = bytearray()
        for y in range(400):
            first = (y0 + y * scale) * stride + x0 * 3
            top_row = rgb[first:first + 640 * scale * 3]
            row = top_row if scale == 1 else b"".join(top_row[x * scale * 3:x * scale * 3 + 3] for x in range(640))
            if scale > 1:
                block = b"".join(row[x * 3:x * 3 + 3] * scale for x in range(640))
                for k in range(scale):
                    at = first + k * stride
                    if rgb[at:at + 640 * scale * 3] != block:
                        raise Failure(f"the tab shows row {y} of the picture in blocks of more than one colour")
            out += row
        return bytes(out)

    def press(self, keys):
        ActionChains(self.driver).send_keys(*keys).perform()

    def compose(self, text):
        """Text committed by an input method: a composition, then its commit."""
        self.driver.execute_cdp_cmd("Input.imeSetComposition",
                                    {"text": text, "selectionStart": len(text), "selectionEnd": len(text)})
        self.driver.execute_cdp_cmd("Input.insertText", {"text": text})

    def status(self):
        return self.js("return document.getElementById('status').textContent")

    def download(self, button, name):
        """The bytes of the file `name` the page's button `button` (its id) downloads."""
        for old in os.listdir(self.downloads):
            os.remove(os.path.join(self.downloads, old))
        self.driver.find_element(By.ID, button).click()
        path = os.path.join(self.downloads, name)
        self.until(lambda: os.path.exists(path) and not any(n.endswith(".crdownload") for n in os.listdir(self.downloads)),
                   f"a finished download of {name}")
        with open(path, "rb") as f:
            return f.read()

    def choose_file(self, field, path, what):
        """The file at `path` chosen in the page's (hidden) file field `field`: the status line's word on it."""
        self.js("document.getElementById('status').textContent = ''; document.getElementById(arguments[0]).hidden = false;",
                field)
        self.driver.find_element(By.ID, field).send_keys(path)
        return self.until(self.status, what)

    def download_records(self):
        return self.download("download", "karpo.dat")

    def load_records(self, path):
        return self.choose_file("file", path, "a word on the loaded file")


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                      ".js": "text/javascript"}

    def log_message(self, *args):
        pass


# ---------------------------------------------------------------- playing a script in the page

def compare_picture(page, shots, name, work):
    """The picture the tab shows (Page.shown_rgb) against the headless runner's screen.png of the
    snapshot `name`, pixel for pixel."""
    width, height, expected = read_png_rgb(os.path.join(shots, name, "screen.png"))
    if (width, height) != (640, 400):
        raise Failure(f"snapshot {name}: the headless runner's picture is {width} x {height}")
    got = page.shown_rgb()
    if got == expected:
        return
    differing = [i // 3 for i in range(0, len(expected), 3) if got[i:i + 3] != expected[i:i + 3]]
    out = os.path.join(work, f"browser-{name}.ppm")
    with open(out, "wb") as f:
        f.write(b"P6 640 400 255\n" + got)
    first = differing[0]
    drawn = "the canvas holds the runner's picture: something is laid over it" if page.canvas_rgb() == expected \
        else "the canvas differs too"
    raise Failure(f"snapshot {name}: the tab shows {len(differing)} pixels other than the headless runner's, the "
                  f"first at ({first % 640}, {first // 640}); {drawn}; what the tab shows is in {out}")


def keys_of(command, argument):
    """What the page is sent for one line: selenium keys or input-method text, events, game keys."""
    if command == "press":
        parts = argument.split()
        key = parts[0]
        count = int(parts[1]) if len(parts) > 1 else 1
        return ("keys", [NAMED_KEYS.get(key, key)] * count, count, count)
    if all(ord(c) < 128 for c in argument):
        return ("keys", list(argument), len(argument), len(argument))
    return ("compose", argument, 1, len(argument))


def play(page, script, shots, work, label):
    commands = read_script(script)
    i = 0
    while True:
        page.until(lambda: page.js("return karpoTest.waiting !== null || karpoTest.ended !== null"),
                   f"the next step of {label} (line {i})")
        if page.js("return karpoTest.ended") is not None:
            if i < len(commands):
                raise Failure(f"{label}: the game ended with {len(commands) - i} lines of the script left")
            return
        events = keys = 0
        while i < len(commands) and commands[i][0] != "wait":
            command, argument = commands[i]
            i += 1
            if command == "snapshot":
                compare_picture(page, shots, argument, work)
            elif command in ("press", "type"):
                how, what, n_events, n_keys = keys_of(command, argument)
                page.press(what) if how == "keys" else page.compose(what)
                events += n_events
                keys += n_keys
            else:
                raise Failure(f"{label}: the test cannot play '{command}' lines")
        page.until(lambda: page.js("return karpoTest.pendingEvents()") >= events,
                   f"{events} key events before line {i} of {label}")
        if i == len(commands):
            # The end of the script: the runner's last picture is "final", unless the game quit.
            if shots and os.path.isdir(os.path.join(shots, "final")):
                compare_picture(page, shots, "final", work)
            return
        page.js(f"karpoTest.go({int(commands[i][1])})")
        i += 1
        page.until(lambda: page.js("return karpoTest.waiting !== null || karpoTest.ended !== null"),
                   f"the step before line {i} of {label} to run")
        got = page.js("return karpoTest.lastKeys")
        if got != keys:
            raise Failure(f"{label}: the game got {got} keys from the page's key events before line {i}, "
                          f"the script has {keys}")


def play_in_real_time(page, script, shots, work):
    """The script's keys typed into the page playing in real time; each snapshot is waited for."""
    for command, argument in read_script(script):
        if command == "snapshot":
            expected = read_png_rgb(os.path.join(shots, argument, "screen.png"))[2]
            try:
                page.until(lambda: page.canvas_rgb() == expected, f"the picture '{argument}'")
            except Failure:
                pass
            compare_picture(page, shots, argument, work)
        elif command in ("press", "type"):
            how, what, _, _ = keys_of(command, argument)
            page.press(what) if how == "keys" else page.compose(what)


def expect_bytes(got, expected, what):
    if got != expected:
        at = next((k for k in range(min(len(got), len(expected))) if got[k] != expected[k]), min(len(got), len(expected)))
        raise Failure(f"{what}: {len(got)} bytes, the desktop's {len(expected)}; they part at byte {at}")


def report_failure(label, step, failure, page):
    """What a failed step prints: the test, the step, the failure, then what the page logged."""
    print(f"{label}: {step}: {failure}", file=sys.stderr)
    for entry in page.driver.get_log("browser") if hasattr(page.driver, "get_log") else []:
        print("  page:", entry.get("message"), file=sys.stderr)


def test_command_line(doc, label, needed=("karpo.wasm",)):
    """The command line every browser test takes: (its arguments, the desktop program's full path, the
    work folder), or None once it has said what is missing. `needed`: files of the sites it needs.
    --site is the site players get; the test build's (stepped play, karpoTest) is beside it, as
    --test-site (by default the same folder's name with -test)."""
    parser = argparse.ArgumentParser(description=doc.split("\n")[0])
    parser.add_argument("--karpo", required=True, help="the desktop program, for its headless runner")
    parser.add_argument("--site", required=True, help="the browser build's site folder, as players get it")
    parser.add_argument("--test-site", help="the test build's site folder (default: SITE-test)")
    parser.add_argument("--work", help="where the runs go (default: a fresh temporary folder)")
    args = parser.parse_args()
    args.site = os.path.abspath(args.site)
    args.test_site = os.path.abspath(args.test_site or args.site.rstrip("/") + "-test")
    work = args.work or tempfile.mkdtemp(prefix=f"karpo-{label.split()[0]}-")
    os.makedirs(work, exist_ok=True)
    karpo = os.path.abspath(args.karpo)
    paths = [(karpo, "the desktop program")]
    for site, what in ((args.site, "site's"), (args.test_site, "test site's")):
        paths += [(os.path.join(site, n), f"the {what} {n}") for n in needed]
    for path, what in paths:
        if not os.path.exists(path):
            print(f"{label}: no {what} at {path}: build it first", file=sys.stderr)
            return None
    shutil.rmtree(os.path.join(work, "profile"), ignore_errors=True)
    return args, karpo, work


def main():
    given = test_command_line(__doc__, "browser test")
    if not given:
        return 2
    args, karpo, work = given
    play_keys = os.path.join(HERE, "play.keys")
    reload_keys = os.path.join(HERE, "reload.keys")
    native = os.path.join(work, "native")
    shutil.rmtree(native, ignore_errors=True)

    page = Page(args.test_site, work)
    try:
        step = "a whole game"
        shots = run_native(karpo, play_keys, PLAY_CLOCK, native)
        page.open(f"stepped&clock={PLAY_CLOCK}")
        play(page, play_keys, shots, work, "play.keys")
        with open(os.path.join(native, "karpo.dat"), "rb") as f:
            desktop = f.read()
        expect_bytes(page.download_records(), desktop, "the records after the game")

        step = "a reload"
        shots = run_native(karpo, reload_keys, RELOAD_CLOCK, native)
        page.open(f"stepped&clock={RELOAD_CLOCK}")
        play(page, reload_keys, shots, work, "reload.keys")
        with open(os.path.join(native, "karpo.dat"), "rb") as f:
            desktop = f.read()
        expect_bytes(page.download_records(), desktop, "the records after a reload")

        step = "loading a file that is not a records file"
        not_records = os.path.join(work, "not-records.dat")
        with open(not_records, "wb") as f:
            f.write(b"<!DOCTYPE html>\n" * 8)
        said = page.load_records(not_records)
        if not said.startswith("Not loaded"):
            raise Failure(f"a file that is not a records file was taken: {said}")
        expect_bytes(page.download_records(), desktop, "the records after a refused load")

        step = "loading a records file"
        loaded = os.path.join(SOURCE, "fuzz", "corpus", "fuzz_records", "nine-players")
        with open(loaded, "rb") as f:
            records = f.read()
        said = page.load_records(loaded)
        if not said.startswith("Loaded"):
            raise Failure(f"a records file was refused: {said}")
        expect_bytes(page.download_records(), records, "the records downloaded after a load")
        other = os.path.join(work, "loaded")
        shutil.rmtree(other, ignore_errors=True)
        shots = run_native(karpo, reload_keys, RELOAD_CLOCK, other, records)
        page.open(f"stepped&clock={RELOAD_CLOCK}")
        play(page, reload_keys, shots, work, "reload.keys after a load")
        with open(os.path.join(other, "karpo.dat"), "rb") as f:
            expect_bytes(page.download_records(), f.read(), "the loaded records after a game")

        step = "two pages saving different slots"
        first_keys, second_keys = (os.path.join(HERE, f"two-pages-{x}.keys") for x in "ab")
        run_native(karpo, first_keys, RELOAD_CLOCK, other)
        shots = run_native(karpo, second_keys, RELOAD_CLOCK, other)
        first = page.driver.current_window_handle
        page.open(f"stepped&clock={RELOAD_CLOCK}")
        page.driver.switch_to.new_window("window")
        second = page.driver.current_window_handle
        page.open(f"stepped&clock={RELOAD_CLOCK}")
        page.driver.switch_to.window(first)
        play(page, first_keys, None, work, "two-pages-a.keys")
        page.driver.switch_to.window(second)
        play(page, second_keys, shots, work, "two-pages-b.keys")
        with open(os.path.join(other, "karpo.dat"), "rb") as f:
            desktop = f.read()
        expect_bytes(page.download_records(), desktop, "the records two pages saved")

        step = "playing in real time"
        realtime_keys = os.path.join(HERE, "real-time.keys")
        fresh = os.path.join(work, "real-time")
        shutil.rmtree(fresh, ignore_errors=True)
        shots = run_native(karpo, realtime_keys, RELOAD_CLOCK, fresh)
        page.driver.switch_to.window(second)
        page.driver.close()
        page.driver.switch_to.window(first)
        page.js("localStorage.clear()")
        page.driver.get(page.base + f"index.html?clock={RELOAD_CLOCK}")
        play_in_real_time(page, realtime_keys, shots, work)
        page.until(lambda: page.js("return window.karpoTest && karpoTest.ended === 0"), "the end of the game after q")
        with open(os.path.join(fresh, "karpo.dat"), "rb") as f:
            expect_bytes(page.download_records(), f.read(), "the records of the game played in real time")

        step = "a slot another page holds"
        locked_keys = os.path.join(HERE, "locked-slot.keys")
        result = run_native_with_slot_held(karpo, locked_keys, RELOAD_CLOCK, fresh, 1)
        said_natively = result.stderr.decode().removeprefix("karpo: ").split(" (")[0]
        if result.returncode != 1 or "ERR=70" not in said_natively:
            raise Failure(f"the desktop game did not refuse a held slot: {result.returncode} {result.stderr!r}")
        page.open(f"stepped&clock={RELOAD_CLOCK}")
        page.js("""navigator.locks.request('karpo.dat slot 1', () => new Promise((release) => {
                     window.releaseSlot = release; window.slotHeld = true; }));""")
        page.until(lambda: page.js("return window.slotHeld === true"), "holding slot 1")
        play(page, locked_keys, None, work, "locked-slot.keys")
        status, message = page.js("return [karpoTest.ended, karpoTest.message]")
        if status != 1 or not message.startswith(said_natively):
            raise Failure(f"the page ended with {status} and '{message}'; the desktop says '{said_natively}'")
        page.js("window.releaseSlot()")
        with open(os.path.join(fresh, "karpo.dat"), "rb") as f:
            expect_bytes(page.download_records(), f.read(), "the records after a refused save")

        step = "storage entries that are not slots"
        strange = ["karpo.dat/1e9", "karpo.dat/1e6", "karpo.dat/3.0", "karpo.dat/0x2", "karpo.dat/10"]
        slot = records[128:256]
        page.js("""localStorage.clear();
                   for (const key of arguments[0]) localStorage.setItem(key, arguments[1]);
                   localStorage.setItem('karpo.dat/2', arguments[1]);
                   localStorage.setItem('karpo.dat/4', 'not a slot');""", strange, slot.hex())
        page.open(f"stepped&clock={RELOAD_CLOCK}")
        said = page.status()
        named = [key for key in strange + ["karpo.dat/4"] if key in said]
        if len(named) != 5 or "and 1 more" not in said or "karpo.dat/2" in said:
            raise Failure(f"the page's line on the entries that are not slots: '{said}'")
        expect_bytes(page.download_records(), bytes(128) + slot, "the records beside entries that are not slots")

        step = "a slot written in upper-case hexadecimal"
        # The format's digits in either case are the slot's; the next save to it is the player's own.
        page.js("""localStorage.clear(); localStorage.setItem('karpo.dat/2', arguments[0]);""", slot.hex().upper())
        page.open(f"stepped&clock={RELOAD_CLOCK}")
        if page.status():
            raise Failure(f"a slot in upper-case digits was named: '{page.status()}'")
        expect_bytes(page.download_records(), bytes(128) + slot, "the records of a slot in upper-case digits")

        step = "loading a file larger than the records"
        # Refused by its size, before it is read into the game's memory (which could not hold it).
        large = os.path.join(work, "large.dat")
        with open(large, "wb") as f:
            f.truncate(20 << 20)
        said = page.load_records(large)
        if not said.startswith("Not loaded") or "larger" not in said:
            raise Failure(f"a file of 20 MiB loaded as records: '{said}'")
        expect_bytes(page.download_records(), bytes(128) + slot, "the records after a file too large")
        if not page.js("return karpoTest.waiting !== null && karpoTest.ended === null"):
            raise Failure("the game did not go on after a file too large")

        step = "Caps Lock"
        # A key that types nothing, pressed and let go with the lock on or off, as the keyboard reports it.
        caps = page.js("""const said = [];
                          for (const [type, lock] of [['keydown', true], ['keyup', false], ['keyup', true], ['keydown', false]]) {
                            document.dispatchEvent(new KeyboardEvent(type, { key: 'Shift', code: 'ShiftLeft',
                                                                             modifierCapsLock: lock }));
                            said.push(!document.getElementById('caps').hidden);
                          }
                          return said;""")
        if caps != [True, False, True, False]:
            raise Failure(f"the Caps Lock line shown as the lock went on, off, on, off: {caps}")
    except Failure as failure:
        report_failure("browser test", step, failure, page)
        return 1
    finally:
        page.close()
    print("browser test: passed (a whole game, a reload, a refused and an accepted load, two pages, real time, a held slot, "
          "entries that are not slots, a slot in upper-case digits, a file too large, Caps Lock)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
