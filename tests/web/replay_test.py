#!/usr/bin/python3
"""Recordings in the browser build, in headless Chromium, against the headless runner.

    replay_test.py --karpo build/karpo --site build-web/site [--work DIR]

A game played in the test build's page with real key events (stepped, src/host/web/stepped_host.h, with the
clock the page reads itself) and downloaded with "download recording" replays with `karpo
--headless --keys` to the same karpo.dat and the same final picture, both while the game runs and
after it has ended. A recording as the window writes it (a clock line, waits, snapshot lines)
watched in stepped play through "?replay=URL" (or "watch a recording") shows at each snapshot line the headless runner's
picture, leaves the stored records as they were, keeps nothing when the tab goes away, and the
"play again" after it plays a normal game against the real records. A recording that ends says
"playing on" and gives the keys back to the player. A recording with a bad line is refused with
the line named, one of another site is not fetched, one of 1 MiB is taken and one byte more not,
one that never ends (no length said) is refused at the limit. In real time: two "+" make game time run
about four times as fast, Space stops it, the touch buttons steer it, Esc stops watching.
"""
import os
import shutil
import sys
import time

import browser_test as bt
from selenium.webdriver.common.by import By

HERE = bt.HERE
LARGEST = 1 << 20  # the largest recording the page takes


def replay_natively(karpo, recording, folder, records=None):
    """The headless runner on a recording (its own clock line): the snapshots folder and karpo.dat."""
    shutil.rmtree(folder, ignore_errors=True)
    shots = bt.run_native(karpo, recording, None, folder, records)
    path = os.path.join(folder, "karpo.dat")
    if not os.path.exists(path):
        return shots, b""
    with open(path, "rb") as f:
        return shots, f.read()


class EndlessHandler(bt.QuietHandler):
    """The site, and endless.keys: a recording that never ends, with no length said."""
    def do_GET(self):
        if self.path.split("?")[0] != "/endless.keys":
            return super().do_GET()
        self.close_connection = True
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.end_headers()
        try:
            self.wfile.write(b"clock 12:00:00.00\n")
            while True:
                self.wfile.write(b"wait 1\n" * 8192)
        except (BrokenPipeError, ConnectionResetError):
            pass


class ReplayPage(bt.Page):
    def download_recording(self):
        return self.download("download-recording", "karpo-recording.keys")

    def watch_file(self, path):
        return self.choose_file("recording-file", path, "a word on the recording")

    def game_time(self):
        return self.js("return Module._karpo_game_time()")

    def run_steps(self, until, what):
        """Stepped play: the game is let run in long steps until `until` (JavaScript) holds."""
        deadline = time.monotonic() + bt.PATIENCE_S
        while not self.js(f"return {until}"):
            if time.monotonic() > deadline:
                raise bt.Failure(f"the page never got to {what}")
            self.js("karpoTest.go(60000)")
            time.sleep(0.01)


def compare_snapshots(page, shots, names, work):
    """Each snapshot the watched recording's lines took against the headless runner's."""
    kept = page.js("return Object.keys(karpoTest.snapshots || {})")
    missing = [n for n in names if n not in kept]
    if missing:
        raise bt.Failure(f"the page took no picture at the snapshot lines {missing}")
    for name in names:
        page.js("Module.karpo.picture().getContext('2d').putImageData(karpoTest.snapshots[arguments[0]], 0, 0)", name)
        bt.compare_picture(page, shots, name, work)


def main():
    given = bt.test_command_line(__doc__, "replay test")
    if not given:
        return 2
    args, karpo, work = given
    # The site with the recordings beside it, for "?replay=".
    site = os.path.join(work, "site")
    shutil.rmtree(site, ignore_errors=True)
    shutil.copytree(args.test_site, site)
    play = bt.read_script(os.path.join(HERE, "play.keys"))
    # The window's recording of the whole game (its clock line first), and its first screens only.
    bt.write_script(play, os.path.join(site, "whole.keys"), clock=bt.PLAY_CLOCK)
    first = play[:play.index(("snapshot", "walking")) + 1]
    bt.write_script(first, os.path.join(site, "first.keys"), clock=bt.PLAY_CLOCK)
    # A long look at the records screen, for real time.
    bt.write_script([("wait", "3000"), ("press", "0"), ("press", "9"), ("type", "Taro"), ("press", "enter"),
                  ("wait", "3600000")], os.path.join(site, "long.keys"), clock=bt.PLAY_CLOCK)
    # The largest recording the page takes, and one byte more.
    lines = b"clock 12:00:00.00\n" + b"wait 10\n" * (LARGEST // 8 - 4)
    largest = lines + b"#" * (LARGEST - len(lines) - len(b"\npress g")) + b"\npress g"
    for name, text in (("largest.keys", largest), ("too-large.keys", largest + b"\n")):
        with open(os.path.join(site, name), "wb") as f:
            f.write(text)

    page = ReplayPage(site, work, EndlessHandler)
    at_1x = at_4x = 0
    try:
        step = "a game recorded in the page, while it runs"
        page.driver.get(page.base + "index.html")
        page.js("localStorage.clear()")
        registered = [line for line in play[:play.index(("press", "enter")) + 3] if line[0] != "snapshot"]
        page.open("stepped")
        bt.play(page, bt.write_script(registered, os.path.join(work, "registered.keys")), None, work, "registration")
        recording = page.download_recording()
        if not recording.startswith(b"clock "):
            raise bt.Failure(f"the recording does not begin with its clock line: {recording[:40]!r}")
        path = os.path.join(work, "running.keys")
        with open(path, "wb") as f:
            f.write(recording)
        shots, records = replay_natively(karpo, path, os.path.join(work, "running"))
        bt.compare_picture(page, shots, "final", work)
        bt.expect_bytes(page.download_records(), records, "the records of the game recorded while it runs")

        step = "a game recorded in the page, after it ended"
        rest = [("press", "9"), ("wait", "1"), ("press", "q"), ("wait", "1")]  # chosen, and q on the floor
        bt.play(page, bt.write_script(rest, os.path.join(work, "rest.keys")), None, work, "the rest of the game")
        page.until(lambda: page.js("return karpoTest.ended === 0"), "the end of the game after q")
        path = os.path.join(work, "ended.keys")
        with open(path, "wb") as f:
            f.write(page.download_recording())
        _, records = replay_natively(karpo, path, os.path.join(work, "ended"))
        bt.expect_bytes(page.download_records(), records, "the records of the game recorded to its end")
        stored = records

        step = "a window's recording watched in stepped play"
        shots, _ = replay_natively(karpo, os.path.join(site, "whole.keys"), os.path.join(work, "whole"))
        page.open("stepped&replay=whole.keys")
        if not page.status().startswith("replay 1x"):
            raise bt.Failure(f"the status line while a recording plays: '{page.status()}'")
        if page.js("return Module._karpo_save_now()") != 0:
            raise bt.Failure("a tab going away while a recording plays kept a slot")
        page.run_steps("karpoTest.ended !== null", "the end of the watched game")
        # It ended with its own q: its last picture stays in view, not the screen the quit cleared,
        # the replay said to be over.
        if page.status() != "replay over: the recorded game quit here":
            raise bt.Failure(f"the status line after a recording's own quit: '{page.status()}'")
        if not page.js("const c = Module.karpo.picture();"
                       "const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;"
                       "for (let i = 0; i < d.length; i += 4) if (d[i] | d[i + 1] | d[i + 2]) return true;"
                       "return false;"):
            raise bt.Failure("the picture went black at the recording's own quit")
        compare_snapshots(page, shots, [a for c, a in play if c == "snapshot"], work)
        bt.expect_bytes(page.download_records(), stored, "the stored records after watching")

        step = "play again after watching"
        page.driver.find_element(By.ID, "again").click()
        page.until(lambda: page.js("return karpoTest.games === 2 && karpoTest.waiting !== null"), "the next game")
        bt.play(page, bt.write_script(registered + rest, os.path.join(work, "again.keys")), None, work, "again")
        path = os.path.join(work, "again-recorded.keys")
        with open(path, "wb") as f:
            f.write(page.download_recording())
        _, records = replay_natively(karpo, path, os.path.join(work, "again"), stored)
        bt.expect_bytes(page.download_records(), records, "the records of the game after watching")
        if page.js("return karpoTest.replay") is not None:
            raise bt.Failure("the game after watching still watched")
        stored = records

        step = "a recording that ends"
        shots, _ = replay_natively(karpo, os.path.join(site, "first.keys"), os.path.join(work, "first"))
        page.open("stepped")  # a game running, which gives way to the recording chosen
        said = page.watch_file(os.path.join(site, "first.keys"))
        if not said.startswith("replay 1x") or page.js("return karpoTest.games") != 2:
            raise bt.Failure(f"a recording chosen while a game runs: '{said}'")
        page.run_steps("karpoTest.replay && karpoTest.replay.ended", "the end of the recording")
        page.until(lambda: page.js("return karpoTest.waiting !== null"), "a step after the recording's end")
        compare_snapshots(page, shots, [a for c, a in first if c == "snapshot"], work)
        # Played on against a copy of the records: said to be not saved.
        if not page.status().startswith(("replay over: playing on, not saved", "a watched game")):
            raise bt.Failure(f"the status line after a recording ended: '{page.status()}'")
        before = page.js("return karpoTest.waiting")
        page.press(["q"])
        page.js("karpoTest.go(1)")
        page.until(lambda: page.js("return karpoTest.waiting !== null || karpoTest.ended !== null"), "the q to be taken")
        if page.js("return karpoTest.lastKeys") != 1:
            raise bt.Failure(f"a key after the recording's end did not reach the game (at {before})")
        bt.expect_bytes(page.download_records(), stored, "the stored records after watching on")

        step = "a recording with a bad line"
        bad = os.path.join(work, "bad.keys")
        with open(bad, "w", encoding="utf-8") as f:
            f.write("clock 12:00:00.00\nwait 10\njump high\npress q\n")
        page.open("stepped")
        said = page.watch_file(bad)
        if not said.startswith("Not watched: bad.keys line 3: "):
            raise bt.Failure(f"a recording with a bad line: '{said}'")
        if page.js("return karpoTest.games") != 1 or page.js("return karpoTest.replay") is not None:
            raise bt.Failure("a refused recording changed the game")

        step = "a recording of another site"
        page.open("stepped&replay=" + page.base.replace("127.0.0.1", "localhost") + "whole.keys")
        if "not on this site" not in page.status() or page.js("return karpoTest.replay") is not None:
            raise bt.Failure(f"a recording of another site: '{page.status()}'")

        step = "the largest recording"
        page.open("stepped&replay=largest.keys")
        if not page.status().startswith("replay 1x"):
            raise bt.Failure(f"the largest recording was not taken: '{page.status()}'")
        page.open("stepped&replay=too-large.keys")
        if "too large" not in page.status() or page.js("return karpoTest.replay") is not None:
            raise bt.Failure(f"a recording over the limit: '{page.status()}'")

        step = "a recording that never ends"
        # Refused once it passes the limit: the page reads no further. (The page's own reading: the
        # service worker, which would keep what it fetches, is let go first.)
        page.driver.execute_async_script("""const done = arguments[0];
            navigator.serviceWorker.getRegistrations()
              .then((all) => Promise.all(all.map((r) => r.unregister()))).then(() => done(), () => done());""")
        page.open("stepped&replay=endless.keys")
        if "too large" not in page.status() or page.js("return karpoTest.replay") is not None:
            raise bt.Failure(f"a recording that never ends: '{page.status()}'")

        step = "speed and pause in real time"
        page.driver.get(page.base + "index.html?replay=long.keys")
        page.until(lambda: page.js("return !!(window.karpoTest && karpoTest.replay && karpoTest.replay.watching)"),
                   "the recording to play")

        def rate():
            g0, t0 = page.game_time(), time.monotonic()
            time.sleep(1.5)
            return (page.game_time() - g0) / (time.monotonic() - t0)

        page.until(lambda: page.game_time() > 3000, "the records screen")
        at_1x = rate()
        page.press(["+", "+"])
        page.until(lambda: page.status().startswith("replay 4x"), "4x in the status line")
        at_4x = rate()
        if not (at_1x > 0 and at_4x > 2 * at_1x):
            raise bt.Failure(f"game time ran {at_1x:.0f} ms a second at 1x and {at_4x:.0f} at 4x")
        page.press([" "])
        page.until(lambda: page.status().startswith("replay 4x, paused"), "paused in the status line")
        time.sleep(0.3)
        held = page.game_time()
        time.sleep(1)
        if page.game_time() != held:
            raise bt.Failure(f"game time ran on while paused: {held} then {page.game_time()}")
        page.js("Module.karpo.showControls(true)")
        buttons = {b.text: b for b in page.driver.find_elements(By.CSS_SELECTOR, "#replay-keys button")}
        buttons["pause"].click()
        page.until(lambda: page.status() == "replay 4x (Space pause, + - speed, Esc stop)", "going on by touch")
        buttons["slower"].click()
        page.until(lambda: page.status().startswith("replay 2x"), "2x by touch")
        if page.game_time() <= held:
            raise bt.Failure("game time did not go on after the pause")
        buttons["stop"].click()
        page.until(lambda: "not saved" in page.status(), "the replay stopped by touch")
        page.js("Module.karpo.showControls(false)")
    except bt.Failure as failure:
        bt.report_failure("replay test", step, failure, page)
        return 1
    finally:
        page.close()
    print("replay test: passed (recorded in the page while running and after the end, a window's recording "
          "watched, play again after it, a recording that ends, a bad line, another site, the largest, an endless one, "
          "speed and pause: "
          f"game time ran {at_1x:.0f} ms a second at 1x, {at_4x:.0f} at 4x)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
