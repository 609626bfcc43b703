#!/usr/bin/python3
"""Figures of the browser build, side by side in one run of headless Chromium (tools/measure_web.sh).

The site's sizes (and gzipped); load to first frame; the CPU of all Chromium processes, as a share
of one core, on a blank page, at the records screen waiting for a key, while walking on a floor, and
on a plain JavaScript page that puts the same changed regions at the same moments; game time
against real time over a minute of play.
"""
import argparse
import gzip
import os
import shutil
import statistics
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

TICKS = os.sysconf("SC_CLK_TCK")

REPLAY_PAGE = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>replay</title>
<link rel="icon" href="data:,"></head><body style="margin:0;background:#000">
<canvas id="c" width="640" height="400" style="image-rendering:pixelated"></canvas>
<script>
// The same rectangles as the game's page put, at the same moments, from two alternating pictures.
const ctx = document.getElementById('c').getContext('2d', { alpha: false });
const pictures = [0, 1].map((k) => {
  const d = new ImageData(640, 400);
  for (let i = 0; i < d.data.length; i += 4) {
    d.data[i] = (i * 7 + k * 91) & 255; d.data[i + 1] = k * 200; d.data[i + 2] = 17 * k; d.data[i + 3] = 255;
  }
  return d;
});
// With a tick: woken every 16 ms as the game's main loop is, putting the regions that are due.
window.replayTicking = function (log) {
  const start = performance.now(), first = log.length ? log[0][0] : 0;
  let i = 0;
  const timer = setInterval(() => {
    while (i < log.length && performance.now() - start >= log[i][0] - first) {
      const r = log[i];
      ctx.putImageData(pictures[i & 1], 0, 0, r[1], r[2], r[3], r[4]);
      ++i;
    }
    if (i >= log.length) clearInterval(timer);
  }, 16);
};
window.replay = function (log) {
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


def cpu_ticks(root):
    total = 0
    for pid in descendants(root):
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])  # utime, stime
        except OSError:
            pass
    return total


def cpu_share(root, seconds):
    """Per cent of one core used by all of Chromium's processes over the next `seconds`."""
    t0, c0 = time.monotonic(), cpu_ticks(root)
    time.sleep(seconds)
    t1, c1 = time.monotonic(), cpu_ticks(root)
    return 100.0 * (c1 - c0) / TICKS / (t1 - t0)


IDLE_TURNS = 5


def compose_ms(js):
    """One picture's compose time on each path, the median of eleven turns of 100 pictures (a single
    turn moves by a third from run to run on a busy machine)."""
    def median(path):
        turns = sorted(js(f"return Module._karpo_compose_ms({path}, 100) / 100") for _ in range(11))
        return turns[len(turns) // 2]
    return median(0), median(1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", required=True)
    parser.add_argument("--seconds", type=float, default=20, help="each CPU measurement (default 20)")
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

    print("size                     bytes    gzip -9"
          + ("   before: bytes    gzip -9" if args.before else ""))
    for name in ("karpo.wasm", "karpo.js", "index.html"):
        data = open(os.path.join(site, name), "rb").read()
        line = f"{name:<20} {len(data):>10} {len(gzip.compress(data, 9)):>10}"
        if args.before:
            old = open(os.path.join(work, "before", name), "rb").read()
            line += f"           {len(old):>10} {len(gzip.compress(old, 9)):>10}"
        print(line)

    # Served as tools/serve_site.py serves it: the compressed copies where the build made them.
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import serve_site
    server = serve_site.serve(work, quiet=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    root_url = f"http://127.0.0.1:{server.server_address[1]}/"
    base = root_url + "site/"
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--window-size=1300,1000", "--user-data-dir=" + os.path.join(work, "profile")):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    service = Service("/usr/bin/chromedriver")
    driver = webdriver.Chrome(service=service, options=options)
    root = service.process.pid
    js = driver.execute_script
    try:
        # The first picture of a first visit on a slow link (1.6 Mbit/s, 150 ms), each build in turn.
        throttled = {}
        driver.execute_cdp_cmd("Network.enable", {})
        for label, url in (("this build", base), ("before", root_url + "before/" if args.before else None)):
            if url is None:
                continue
            driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
            driver.execute_cdp_cmd("Storage.clearDataForOrigin",
                                   {"origin": root_url.rstrip("/"), "storageTypes": "all"})
            driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
                "offline": False, "latency": 150,
                "downloadThroughput": 1600000 / 8, "uploadThroughput": 1600000 / 8})
            driver.get(url + "index.html")
            while js("return !!(window.Module && Module.karpo) && Module.karpo.stats.firstPictureMs") is None:
                time.sleep(0.05)
            sent = js("return performance.getEntriesByType('resource')"
                      ".concat(performance.getEntriesByType('navigation'))"
                      ".reduce((n, e) => n + e.transferSize, 0)")
            throttled[label] = (js("return Module.karpo.stats.firstPictureMs"), sent)
            driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
                "offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
            driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": False})
            driver.get(base + "blank.html")
            driver.execute_cdp_cmd("Storage.clearDataForOrigin",
                                   {"origin": root_url.rstrip("/"), "storageTypes": "all"})

        # The blank page and the waiting records screen in turns, five times: Chromium's own
        # background work varies by about a per cent of a core from one window to the next.
        blanks, idles, first, nav = [], [], None, None
        for _ in range(IDLE_TURNS):
            driver.get(base + "blank.html")
            time.sleep(2)
            blanks.append(cpu_share(root, args.seconds / 2))
            driver.get(base + "index.html")
            while js("return Module.karpo && Module.karpo.stats.firstPictureMs") is None:
                time.sleep(0.05)
            if first is None:
                first = js("return Module.karpo.stats.firstPictureMs")
                nav = js("const n = performance.getEntriesByType('navigation')[0];"
                         " return [n.responseEnd, n.domContentLoadedEventEnd];")
            time.sleep(4)  # past the title, at the records screen, waiting for a key
            idles.append(cpu_share(root, args.seconds / 2))
        blank, records = statistics.median(blanks), statistics.median(idles)

        # A player registered in slot 1 and on the first floor, walking right and left on keys the
        # page itself dispatches, so that no driver traffic is counted.
        key = "document.dispatchEvent(new KeyboardEvent('keydown', {code: arguments[0], key: arguments[0]}));"
        type_ = ("const t = document.getElementById('typing'); t.dispatchEvent(new InputEvent('input', "
                 "{data: arguments[0], inputType: 'insertText'}));")

        def start_walking():
            for k in ("0", "1", "W", "a", "l", "k"):
                js(type_, k)
            js(key, "Enter")
            time.sleep(0.5)
            js(type_, "1")
            time.sleep(1.5)
            js(walk)
        walk = """Module.karpo.stats.log = [];
              let n = 0;
              window.walker = setInterval(() => {
                const code = (Math.floor(n++ / 12) % 2) ? 'ArrowLeft' : 'ArrowRight';
                document.dispatchEvent(new KeyboardEvent('keydown', { code, key: code }));
              }, 100);
              window.playStart = [performance.now(), Module._karpo_game_time()];"""
        start_walking()
        walking = cpu_share(root, args.seconds)
        log = js("return Module.karpo.stats.log.slice()")
        plain_ms, simd_ms = compose_ms(js)
        time.sleep(max(0, args.play - args.seconds))
        real, game = js("return [performance.now() - playStart[0],"
                        " Module._karpo_game_time() - playStart[1]];")
        screen = js("return Module.karpo.stats.pictures")

        # A background tab: another tab in front for a while, then back.
        js("window.hiddenSeen = false; document.addEventListener('visibilitychange',"
           " () => { if (document.hidden) hiddenSeen = true; });")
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

        walking_before = None
        if args.before:
            driver.get(root_url + "before/index.html")
            while js("return Module.karpo && Module.karpo.stats.firstPictureMs") is None:
                time.sleep(0.05)
            time.sleep(4)
            start_walking()
            walking_before = cpu_share(root, args.seconds)
            plain_before, simd_before = compose_ms(js)

        driver.get(base + "replay.html")
        time.sleep(1)
        js("replay(arguments[0])", log)
        replay = cpu_share(root, args.seconds)
        driver.get(base + "replay.html")
        time.sleep(1)
        js("replayTicking(arguments[0])", log)
        ticking = cpu_share(root, args.seconds)
    finally:
        driver.quit()
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)

    print()
    print(f"load: first frame {first:.0f} ms after navigation "
          f"(site fetched {nav[0]:.0f} ms, page ready {nav[1]:.0f} ms)")
    for label, (ms, sent) in throttled.items():
        print(f"first visit on a 1.6 Mbit/s, 150 ms link ({label}): "
              f"first picture {ms:.0f} ms, {sent} bytes sent")
    print()
    print(f"CPU of all Chromium processes, % of one core, {args.seconds:.0f} s each "
          f"(blank and idle: the median of {IDLE_TURNS} turns of {args.seconds / 2:.0f} s)")
    print(f"  blank page                             {blank:6.2f}   "
          f"({', '.join(f'{v:.2f}' for v in blanks)})")
    print(f"  karpo at the records screen (idle)     {records:6.2f}   "
          f"({', '.join(f'{v:.2f}' for v in idles)})"
          f"   goal <= 0.3 % above the blank page")
    print(f"  karpo walking on a floor               {walking:6.2f}")
    if walking_before is not None:
        print(f"  the same, the build given as --before  {walking_before:6.2f}   "
              f"(walked after this one: {args.before})")
    print(f"  plain JS page, same regions and times  {replay:6.2f}   ({len(log)} regions, "
          f"{sum(r[3] * r[4] for r in log) / max(1, len(log)):.0f} pixels each on average)")
    print(f"  the same, woken every 16 ms            {ticking:6.2f}   (the pace of the game's main loop)")
    print(f"composing one picture in the page (median of 11 turns): plain path {plain_ms:.3f} ms, "
          f"SIMD path {simd_ms:.3f} ms ({plain_ms / simd_ms:.1f} x)")
    if walking_before is not None:
        print(f"  the same, the build given as --before: plain path {plain_before:.3f} ms, "
              f"SIMD path {simd_before:.3f} ms")
    print()
    print(f"game time against real time over {real / 1000:.1f} s of play: {game:.0f} ms / {real:.0f} ms = "
          f"{100 * game / real:.2f} %   goal >= 99 %   ({screen} pictures drawn in all)")
    print(f"a background tab: the page was {'hidden' if hidden_seen else 'NOT hidden'}; game time moved "
          f"{game_hidden:.0f} ms during {background_s} s behind another tab")
    return 0


if __name__ == "__main__":
    sys.exit(main())
