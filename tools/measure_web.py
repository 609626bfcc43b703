#!/usr/bin/python3
"""Figures of the browser build, side by side in one run of headless Chromium (tools/measure_web.sh).

The site's sizes (and gzipped); load to first frame; the CPU of all Chromium processes (every
thread, from /proc/PID/task/*/schedstat, in nanoseconds) as a share of one core: a blank page
against karpo waiting at the records screen, and karpo walking on floor 1 against a plain page
that draws the regions karpo drew, at the moments it drew them, the way a page must: into one
canvas of the picture's own size (640 x 400) shown by CSS at the size karpo's picture has on the
page. Each pair in alternating turns (TURNS), the median with the least and greatest. Then game
time against real time over a minute of play, and game time behind another tab.

The pictures are watched from outside the site (WATCH_PICTURES, put into every page by the
driver), so the site players get needs no measuring hook; only the compose figure uses the site's
karpo_compose_ms, and is left out when the site has none.
"""
import argparse
import gzip
import json
import os
import shutil
import statistics
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

TURNS = 5

REPLAY_PAGE = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>replay</title>
<link rel="icon" href="data:,"></head><body style="margin:0;background:#000">
<canvas id="c" width="640" height="400" style="display:block;image-rendering:pixelated"></canvas>
<script>
// The same regions as karpo's page drew, at the same moments, from two alternating pictures, into
// one canvas of the picture's size that CSS scales to the size karpo's picture was shown at.
const canvas = document.getElementById('c');
const ctx = canvas.getContext('2d', { alpha: false });
const pictures = [0, 1].map((k) => {
  const d = new ImageData(640, 400);
  for (let i = 0; i < d.data.length; i += 4) { d.data[i] = (i * 7 + k * 91) & 255; d.data[i + 1] = k * 200; d.data[i + 2] = 17 * k; d.data[i + 3] = 255; }
  return d;
});
window.replay = function (log, shown) {
  canvas.style.width = shown[0] + 'px';
  canvas.style.height = shown[1] + 'px';
  canvas.style.marginLeft = shown[2] + 'px';
  canvas.style.marginTop = shown[3] + 'px';
  const start = performance.now(), first = log.length ? log[0][0] : 0;
  let i = 0;
  const next = () => {
    while (i < log.length && performance.now() - start >= log[i][0] - first) {
      const r = log[i];
      ctx.putImageData(pictures[i & 1], 0, 0, r[1], r[2], r[3], r[4]);
      ++i;
    }
    if (i < log.length) setTimeout(next, Math.max(0, log[i][0] - first - (performance.now() - start)));
  };
  next();
};
</script></body></html>"""


# Put into every page before its own scripts (the plain page's too, so that both pay for it): the
# moment of each picture the page puts into a canvas and its region, whatever the page's own hooks.
WATCH_PICTURES = """(() => {
  const seen = { first: null, count: 0, log: null };
  window.measuredPictures = seen;
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (image, dx, dy, x, y, w, h) {
    const t = performance.now();
    if (seen.first === null) seen.first = t;
    seen.count += 1;
    if (seen.log) {
      seen.log.push(arguments.length >= 7 ? [t, dx + x, dy + y, w, h] : [t, dx, dy, image.width, image.height]);
    }
    return put.apply(this, arguments);
  };
})();"""


def descendants(root):
    children = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(name))
        except OSError:
            pass
    out, todo = [], [root]
    while todo:
        pid = todo.pop()
        for child in children.get(pid, []):
            out.append(child)
            todo.append(child)
    return out


def cpu_ns(root):
    """Nanoseconds of CPU of every thread of Chromium's processes, by thread."""
    out = {}
    for pid in descendants(root):
        try:
            tasks = os.listdir(f"/proc/{pid}/task")
        except OSError:
            continue
        for tid in tasks:
            try:
                with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                    out[int(tid)] = int(f.read().split()[0])
            except (OSError, ValueError, IndexError):
                pass
    return out


def cpu_share(root, seconds):
    """Per cent of one core used by all of Chromium's threads over the next `seconds` (a thread
    started meanwhile counts whole; one that ended meanwhile is lost, a small part)."""
    t0, c0 = time.monotonic(), cpu_ns(root)
    time.sleep(seconds)
    t1, c1 = time.monotonic(), cpu_ns(root)
    used = sum(max(0, ns - c0.get(tid, 0)) for tid, ns in c1.items())
    return 100.0 * used / 1e9 / (t1 - t0)


def spread(values):
    """The median, least and greatest, as text."""
    return f"{statistics.median(values):6.2f}   ({min(values):.2f}-{max(values):.2f}; {', '.join(f'{v:.2f}' for v in values)})"


def compose_ms(js):
    """One picture's compose time on each path, the median of eleven turns of 100 pictures (a single
    turn moves by a third from run to run on a busy machine); None where the site has no
    karpo_compose_ms."""
    if not js("return typeof Module._karpo_compose_ms === 'function'"):
        return None, None

    def median(path):
        turns = sorted(js(f"return Module._karpo_compose_ms({path}, 100) / 100") for _ in range(11))
        return turns[len(turns) // 2]
    return median(0), median(1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", required=True)
    parser.add_argument("--seconds", type=float, default=10, help="each CPU measurement (default 10)")
    parser.add_argument("--turns", type=int, default=TURNS, help=f"turns of each CPU pair (default {TURNS})")
    parser.add_argument("--play", type=float, default=60, help="the game-time measurement (default 60)")
    parser.add_argument("--before", help="another build's site, walked in the same run for comparison")
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="karpo-measure-")
    site = os.path.join(work, "site")
    shutil.copytree(args.site, site)
    if args.before:
        shutil.copytree(args.before, os.path.join(work, "before"))
    with open(os.path.join(site, "replay.html"), "w") as f:
        f.write(REPLAY_PAGE)
    with open(os.path.join(site, "blank.html"), "w") as f:
        f.write('<!DOCTYPE html><html><head><link rel="icon" href="data:,"></head><body></body></html>')

    print("size                     bytes    gzip -9" + ("   before: bytes    gzip -9" if args.before else ""))
    for name in ("karpo.wasm", "karpo.js", "index.html"):
        data = open(os.path.join(site, name), "rb").read()
        line = f"{name:<20} {len(data):>10} {len(gzip.compress(data, 9)):>10}"
        if args.before:
            old = open(os.path.join(work, "before", name), "rb").read()
            line += f"           {len(old):>10} {len(gzip.compress(old, 9)):>10}"
        print(line)

    # Served as tools/serve_site.py serves it: the compressed copies where the build made them.
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    sys.dont_write_bytecode = True  # nothing left in tools/
    import serve_site
    server = serve_site.serve(work, quiet=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    root_url = f"http://127.0.0.1:{server.server_address[1]}/"
    base = root_url + "site/"
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--window-size=1280,800", "--user-data-dir=" + os.path.join(work, "profile")):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    service = Service("/usr/bin/chromedriver")
    driver = webdriver.Chrome(service=service, options=options)
    root = service.process.pid
    js = driver.execute_script
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": WATCH_PICTURES})
    try:
        # The first picture of a first visit on a slow link (1.6 Mbit/s, 150 ms), each build in turn.
        throttled = {}
        driver.execute_cdp_cmd("Network.enable", {})
        for label, url in (("this build", base), ("before", root_url + "before/" if args.before else None)):
            if url is None:
                continue
            driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
            driver.execute_cdp_cmd("Storage.clearDataForOrigin", {"origin": root_url.rstrip("/"), "storageTypes": "all"})
            driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
                "offline": False, "latency": 150, "downloadThroughput": 1600000 / 8, "uploadThroughput": 1600000 / 8})
            driver.get(url + "index.html")
            while js("return measuredPictures.first") is None:
                time.sleep(0.05)
            sent = js("return performance.getEntriesByType('resource').concat(performance.getEntriesByType('navigation'))"
                      ".reduce((n, e) => n + e.transferSize, 0)")
            throttled[label] = (js("return measuredPictures.first"), sent)
            driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
                "offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
            driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": False})
            driver.get(base + "blank.html")
            driver.execute_cdp_cmd("Storage.clearDataForOrigin", {"origin": root_url.rstrip("/"), "storageTypes": "all"})

        def clear_storage():
            driver.execute_cdp_cmd("Storage.clearDataForOrigin", {"origin": root_url.rstrip("/"), "storageTypes": "all"})

        def load_karpo(url):
            driver.get(url)
            while js("return measuredPictures.first") is None:
                time.sleep(0.05)

        # The blank page and the waiting records screen in turns: Chromium's own background work
        # varies by about a per cent of a core from one window to the next.
        blanks, idles, pads, first, nav = [], [], [], None, None
        # A gamepad connected and left alone (a stand-in of the Gamepad API's shape): the page reads
        # it a few times a second and the waiting screen still sleeps.
        pad = """const pad = { id: 'stand-in pad', index: 0, connected: true, mapping: 'standard', timestamp: 0,
                           axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })) };
                 Object.defineProperty(navigator, 'getGamepads', { configurable: true, value: () => [pad] });
                 const e = new Event('gamepadconnected'); e.gamepad = pad; window.dispatchEvent(e);"""
        for _ in range(args.turns):
            driver.get(base + "blank.html")
            time.sleep(4)  # as long as karpo is given below: the page left behind has settled
            blanks.append(cpu_share(root, args.seconds))
            clear_storage()
            load_karpo(base + "index.html")
            if first is None:
                first = js("return measuredPictures.first")
                nav = js("const n = performance.getEntriesByType('navigation')[0]; return [n.responseEnd, n.domContentLoadedEventEnd];")
            time.sleep(4)  # past the title, at the records screen, waiting for a key
            idles.append(cpu_share(root, args.seconds))
            js(pad)
            pads.append(cpu_share(root, args.seconds))

        # A player registered in slot 1 and on the first floor, walking right and left on keys the
        # page itself dispatches, so that no driver traffic is counted.
        key = "document.dispatchEvent(new KeyboardEvent('keydown', {code: arguments[0], key: arguments[0]}));"
        type_ = ("const t = document.getElementById('typing'); t.dispatchEvent(new InputEvent('input', "
                 "{data: arguments[0], inputType: 'insertText'}));")
        walk = """measuredPictures.log = [];
              let n = 0;
              window.walker = setInterval(() => {
                const code = (Math.floor(n++ / 12) % 2) ? 'ArrowLeft' : 'ArrowRight';
                document.dispatchEvent(new KeyboardEvent('keydown', { code, key: code }));
              }, 100);
              window.playStart = [performance.now(), Module._karpo_game_time()];"""

        def start_walking():
            for k in ("0", "1", "W", "a", "l", "k"):
                js(type_, k)
            js(key, "Enter")
            time.sleep(0.5)
            js(type_, "1")
            time.sleep(1.5)
            js(walk)

        def shown_place():
            return js("const r = document.getElementById('screen').getBoundingClientRect();"
                      "return [r.width, r.height, r.left, r.top];")

        # Walking and the plain page drawing what that walk drew, in turns; the last walk goes on
        # for the game-time figure.
        walks, plains, log, place, walking_before = [], [], [], None, []
        for turn in range(args.turns):
            clear_storage()
            load_karpo(base + "index.html")
            time.sleep(4)
            start_walking()
            walks.append(cpu_share(root, args.seconds))
            log = js("return measuredPictures.log.slice()")
            place = shown_place()
            if turn == 0:
                plain_ms, simd_ms = compose_ms(js)
            if turn == args.turns - 1:
                break
            driver.get(base + "replay.html")
            time.sleep(1)
            js("replay(arguments[0], arguments[1])", log, place)
            plains.append(cpu_share(root, args.seconds))
        time.sleep(max(0, args.play - args.seconds))
        real, game = js("return [performance.now() - playStart[0], Module._karpo_game_time() - playStart[1]];")
        screen = js("return measuredPictures.count")

        # A background tab: another tab in front for a while, then back.
        js("window.hiddenSeen = false; document.addEventListener('visibilitychange', () => { if (document.hidden) hiddenSeen = true; });")
        game_before = js("return Module._karpo_game_time()")
        karpo_tab = driver.current_window_handle
        driver.switch_to.new_window("tab")
        driver.get(base + "blank.html")
        background_s = 5
        time.sleep(background_s)
        driver.close()
        driver.switch_to.window(karpo_tab)
        hidden_seen = js("return hiddenSeen")
        game_hidden = js("return Module._karpo_game_time()") - game_before

        # The last plain turn after the last walk, so that the turns alternate throughout.
        driver.get(base + "replay.html")
        time.sleep(1)
        js("replay(arguments[0], arguments[1])", log, place)
        plains.append(cpu_share(root, args.seconds))

        if args.before:
            for _ in range(args.turns):
                clear_storage()
                load_karpo(root_url + "before/index.html")
                time.sleep(4)
                start_walking()
                walking_before.append(cpu_share(root, args.seconds))
            plain_before, simd_before = compose_ms(js)
    finally:
        driver.quit()
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)

    print()
    print(f"load: first frame {first:.0f} ms after navigation (site fetched {nav[0]:.0f} ms, page ready {nav[1]:.0f} ms)")
    for label, (ms, sent) in throttled.items():
        print(f"first visit on a 1.6 Mbit/s, 150 ms link ({label}): first picture {ms:.0f} ms, {sent} bytes sent")
    print()
    print(f"CPU of all Chromium threads, % of one core, {args.seconds:.0f} s each; the median of {args.turns} "
          f"alternating turns (min-max; each turn)")
    print(f"  blank page                             {spread(blanks)}")
    print(f"  karpo at the records screen (idle)     {spread(idles)}")
    idle_over = statistics.median(idles) - statistics.median(blanks)
    print(f"    idle - blank: {idle_over:+.2f} points   goal <= +0.1")
    print(f"  the same with a gamepad connected      {spread(pads)}")
    print(f"    pad - idle: {statistics.median(pads) - statistics.median(idles):+.2f} points   goal <= +0.1")
    print(f"  karpo walking on floor 1               {spread(walks)}")
    print(f"  plain page, the same regions and times {spread(plains)}")
    print(f"    ({len(log)} regions in the last walk, {sum(r[3] * r[4] for r in log) / max(1, len(log)):.0f} pixels each on "
          f"average; a 640 x 400 canvas shown at {place[0]:.0f} x {place[1]:.0f} CSS pixels, as karpo's picture was)")
    print(f"    walking / plain: {statistics.median(walks) / statistics.median(plains):.2f} x   goal <= 1.0 x")
    if walking_before:
        print(f"  the same walk, the build given as --before {spread(walking_before)}   (walked after: {args.before})")
    if plain_ms is None:
        print("composing one picture in the page: not measured (the site has no karpo_compose_ms)")
    else:
        print(f"composing one picture in the page (median of 11 turns): plain path {plain_ms:.3f} ms, SIMD path "
              f"{simd_ms:.3f} ms ({plain_ms / simd_ms:.1f} x)")
    if walking_before and plain_before is not None:
        print(f"  the same, the build given as --before: plain path {plain_before:.3f} ms, SIMD path {simd_before:.3f} ms")
    print()
    print(f"game time against real time over {real / 1000:.1f} s of play: {game:.0f} ms / {real:.0f} ms = "
          f"{100 * game / real:.2f} %   goal >= 99 %   ({screen} pictures drawn in all)")
    print(f"a background tab: the page was {'hidden' if hidden_seen else 'NOT hidden'}; game time moved "
          f"{game_hidden:.0f} ms during {background_s} s behind another tab")
    return 0


if __name__ == "__main__":
    sys.exit(main())
