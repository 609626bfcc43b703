#!/usr/bin/python3
"""Recordings in links, in headless Chromium, against the desktop's `karpo --share` and headless runner.

    share_test.py --karpo build/karpo --site build-web/site [--work DIR]

A game played in the test build's page and shared with its "share" control (the clipboard's part
taken by the test, as is the share sheet's) gives the link to the page whose fragment `karpo
--share` makes of the same recording, downloaded with "download recording"; so does the last game
watched, a whole one. The link of a window's recording (a clock line, a records line, waits,
snapshot lines), opened in a fresh browser profile, plays in stepped play to the headless runner's
pictures at every snapshot line, against a copy of the recording's own records. A link changed at
one character (at its start, in its middle, at its end), cut short, of another kind, not base64url,
and one longer than a recording can give are refused in words on the status line, nothing of them
played: the page's own game starts instead.
"""
import base64
import os
import shutil
import struct
import subprocess
import sys

import browser_test as bt

HERE = bt.HERE
MARK = "karpo1."
ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"


def share_natively(karpo, path, site=None):
    """What `karpo --share` prints for the recording at `path`, without its line end."""
    args = [karpo, "--share", path] + (["--site", site] if site else [])
    done = subprocess.run(args, capture_output=True, check=False)
    if done.returncode != 0:
        raise bt.Failure(f"karpo --share {path} ended with status {done.returncode}: {done.stderr.decode()}")
    return done.stdout.decode().rstrip("\n")


def replay_natively(karpo, recording, folder):
    shutil.rmtree(folder, ignore_errors=True)
    return bt.run_native(karpo, recording, None, folder)


def open_link(page, query, fragment):
    """The page opened with `fragment` after its "#" (a query of its own each time, so that the tab
    loads the page anew): the status line once the game has started."""
    page.driver.get(page.base + "index.html?" + query + "#" + fragment)
    page.until(lambda: page.js("return window.karpoTest && (karpoTest.waiting !== null || karpoTest.ended !== null)"),
               "the game to start")
    return page.status()


def main():
    given = bt.test_command_line(__doc__, "share test")
    if not given:
        return 2
    args, karpo, work = given
    site = getattr(args, "test_site", None) or os.path.abspath(args.site)
    play = bt.read_script(os.path.join(HERE, "play.keys"))
    registered = [line for line in play[:play.index(("press", "enter")) + 3] if line[0] != "snapshot"]
    # The window's recording of the whole game, begun with records of its own (Bob's, in slots 1 and
    # 2), which the fresh profile has not: the link plays against a copy of them.
    whole = os.path.join(work, "whole.keys")
    bob = (b" " * 17 + b"Bob" + struct.pack("<dd", 2, 5)).ljust(128, b"\0")
    with open(whole, "w", encoding="utf-8") as f:
        f.write(f"clock {bt.PLAY_CLOCK}\nrecords {base64.b64encode(bob * 2).decode()}\n")
        f.writelines(f"{command} {argument}\n" for command, argument in play)

    page = bt.Page(site, work)
    # What a case leaves for the cases after it.
    fresh = link = fragment = names = watched_link = None
    changed = []

    def a_game_shared_from_the_page():
        nonlocal link
        page.driver.get(page.base + "index.html")
        page.js("localStorage.clear()")
        page.open("stepped")
        bt.play(page, bt.write_script(registered, os.path.join(work, "registered.keys")), None, work, "registration")
        # No clipboard in a headless test: the link the page copies is taken here.
        page.js("Object.defineProperty(navigator, 'share', { value: undefined, configurable: true });"
                "navigator.clipboard.writeText = (text) => { window.sharedLink = text; return Promise.resolve(); };")
        page.driver.find_element(bt.By.ID, "share").click()
        link = page.until(lambda: page.js("return window.sharedLink || null"), "the shared link")
        said = page.until(page.status, "a word on the link")
        if "copied" not in said or str(len(link)) not in said:
            raise bt.Failure(f"the status line after share: '{said}'")
        expected_start = page.base + "index.html#" + MARK
        if not link.startswith(expected_start):
            raise bt.Failure(f"the link is not to the page itself: {link[:80]}")
        # Where the browser has a share sheet (a phone's), the page hands it the same link.
        page.js("Object.defineProperty(navigator, 'share', { configurable: true, value: (data) => {"
                " window.sharedData = data; return Promise.resolve(); } });")
        page.driver.find_element(bt.By.ID, "share").click()
        offered = page.until(lambda: page.js("return window.sharedData || null"), "the share sheet")
        page.until(lambda: page.status().startswith("Shared"), "a word on the link shared")
        if offered.get("url") != link:
            raise bt.Failure(f"the share sheet was offered {offered}, the status line says '{page.status()}'")
        recording = page.download("download-recording", "karpo-recording.keys")
        path = os.path.join(work, "shared.keys")
        with open(path, "wb") as f:
            f.write(recording)
        native = share_natively(karpo, path, page.base + "index.html")
        if link != native:
            raise bt.Failure(f"the page's link ({len(link)} characters) and karpo --share's ({len(native)}) differ")

    def a_windows_recording_opened_by_its_link_in_a_fresh_profile():
        nonlocal fragment, fresh, names
        fragment = share_natively(karpo, whole)
        shots = replay_natively(karpo, whole, os.path.join(work, "whole"))
        fresh_work = os.path.join(work, "fresh")
        shutil.rmtree(fresh_work, ignore_errors=True)
        os.makedirs(fresh_work)
        fresh = bt.Page(site, fresh_work)
        said = open_link(fresh, "stepped", fragment)
        if not said.startswith("replay 1x"):
            raise bt.Failure(f"the status line when a link's recording plays: '{said}'")
        deadline_steps = 0
        while fresh.js("return karpoTest.ended") is None:
            deadline_steps += 1
            if deadline_steps > 20000:
                raise bt.Failure("the link's recording never ended")
            fresh.js("karpoTest.go(60000)")
        names = [a for c, a in play if c == "snapshot"]
        kept = fresh.js("return Object.keys(karpoTest.snapshots || {})")
        missing = [n for n in names if n not in kept]
        if missing:
            raise bt.Failure(f"the page took no picture at the snapshot lines {missing}")
        for name in names:
            fresh.js("const p = Module.karpo.picture; (typeof p === 'function' ? p() : p).getContext('2d')"
                     ".putImageData(karpoTest.snapshots[arguments[0]], 0, 0)", name)
            bt.compare_picture(fresh, shots, name, work)

    def the_last_game_watched_shared_from_the_page():
        nonlocal watched_link
        fresh.js("Object.defineProperty(navigator, 'share', { value: undefined, configurable: true });"
                 "navigator.clipboard.writeText = (text) => { window.sharedLink = text; return Promise.resolve(); };")
        fresh.driver.find_element(bt.By.ID, "share").click()
        watched_link = fresh.until(lambda: fresh.js("return window.sharedLink || null"), "the shared link")
        path = os.path.join(work, "watched.keys")
        with open(path, "wb") as f:
            f.write(fresh.download("download-recording", "karpo-recording.keys"))
        native = share_natively(karpo, path, fresh.base + "index.html")
        if watched_link != native:
            raise bt.Failure(f"the page's link ({len(watched_link)} characters) and karpo --share's ({len(native)}) "
                             "differ")

    def links_refused():
        nonlocal changed
        data = fragment[len(MARK):]
        changed = []
        for at in (0, len(data) // 3, len(data) // 2, len(data) - 2, len(data) - 1):
            other = ALPHABET[(ALPHABET.index(data[at]) + 1) % len(ALPHABET)]
            changed.append((f"changed at character {len(MARK) + at + 1}", MARK + data[:at] + other + data[at + 1:],
                            "damaged"))
        changed += [
            ("cut short", fragment[:-3], "damaged"),
            ("of another kind", "karpo2." + data, "no recording of karpo"),
            ("not base64url", MARK + data[:10] + "*" + data[11:], "damaged"),
            # Of characters that are no base64url at all: the length alone refuses it.
            ("too long", MARK + "*" * (fresh.js("return Module._karpo_largest_recording()") * 4 // 3 + 2000),
             "longer than a recording's link can be"),
        ]
        for k, (how, text, word) in enumerate(changed):
            said = open_link(fresh, f"stepped&try={k}", text)
            if "cannot be watched" not in said or word not in said:
                raise bt.Failure(f"a link {how}: the status line: '{said}'")
            if fresh.js("return karpoTest.replay") is not None or fresh.js("return karpoTest.games") != 1:
                raise bt.Failure(f"a link {how}: a refused link was played")

    # The cases in order, on the page and then on the fresh profile's.
    cases = [("a game shared from the page", a_game_shared_from_the_page),
             ("a window's recording opened by its link in a fresh profile",
              a_windows_recording_opened_by_its_link_in_a_fresh_profile),
             ("the last game watched shared from the page", the_last_game_watched_shared_from_the_page),
             ("links refused", links_refused)]
    try:
        status = bt.run_cases("share test", cases, lambda: fresh or page)
    finally:
        page.close()
        if fresh:
            fresh.close()
    if status:
        return status
    print(f"share test: the page's links are karpo --share's, {len(link)} and {len(watched_link)} "
          f"characters; a window's recording by its link ({len(fragment)} characters) played to the runner's "
          f"{len(names)} pictures in a fresh profile; {len(changed)} links changed, foreign or too long refused "
          "in words")
    return 0


if __name__ == "__main__":
    sys.exit(main())
