#!/usr/bin/python3
"""A key held for a long game in the browser build, in headless Chromium, against the headless runner.

    held_key_test.py --karpo build/karpo --site build-web/site [--work DIR]

In the test build's page (stepped, src/host/web/stepped_host.h), a name is registered, then on the
records screen the cursor keys are held for 600,000 presses or until the page's recording stops at
its largest size, whichever comes first (repeated keydown events, dispatched in batches, right and
left by turns so that no press folds into the one before). The page's status line says the
recording stopped, the game goes on (the page's memory, a fixed size, never runs out: the game
takes keys after and quits with "q" as ever), and the recording downloaded is taken by the page's
"watch a recording" and replayed by `karpo --headless --keys` to the records the page kept.
"""
import os
import sys

import browser_test as bt
import replay_test as rt

HERE = bt.HERE
PRESSES = 600_000
BATCH = 4_000
HOLD = """
    for (let k = 0; k < arguments[0]; ++k) {
      const code = k % 2 ? 'ArrowLeft' : 'ArrowRight';
      document.dispatchEvent(new KeyboardEvent('keydown', { code, key: code, repeat: k > 1, bubbles: true }));
    }"""


def step(page, ms, what):
    page.js(f"karpoTest.go({ms})")
    page.until(lambda: page.js("return karpoTest.waiting !== null || karpoTest.ended !== null"), what)
    if page.js("return karpoTest.ended") is not None:
        raise bt.Failure(f"the game ended at {what}: {page.js('return karpoTest.ended')}")


def main():
    given = bt.test_command_line(__doc__, "held key test")
    if not given:
        return 2
    args, karpo, work = given
    play = bt.read_script(os.path.join(HERE, "play.keys"))
    registered = [line for line in play[:play.index(("press", "enter")) + 3] if line[0] != "snapshot"]
    page = rt.ReplayPage(args.test_site, work)
    pressed = taken = 0
    said = ""
    what = "the page"
    try:
        what = "a name registered"
        page.driver.get(page.base + "index.html")
        page.js("localStorage.clear()")
        page.open("stepped")
        bt.play(page, bt.write_script(registered, os.path.join(work, "registered.keys")), None, work, "registration")

        what = "the keys held"
        after_stop = 0
        while pressed < PRESSES and after_stop < 3:
            page.js(HOLD, BATCH)
            pressed += BATCH
            step(page, 33, f"the step after {pressed} presses")
            taken += page.js("return karpoTest.lastKeys")
            if page.js("return Module._karpo_recording_stopped()"):
                after_stop += 1
        said = page.status()
        stopped = page.js("return Module._karpo_recording_stopped()") == 1
        if stopped and "largest size" not in said:
            raise bt.Failure(f"the recording stopped and the status line says '{said}'")

        what = "the game after the keys held"
        page.press(["q"])
        page.until(lambda: page.js("return karpoTest.pendingEvents()") >= 1, "q")
        page.js("karpoTest.go(1)")
        page.until(lambda: page.js("return karpoTest.ended === 0"), "the end of the game after q")
        records = page.download_records()

        what = "the recording downloaded"
        recording = page.download_recording()
        path = os.path.join(work, "held.keys")
        with open(path, "wb") as f:
            f.write(recording)
        if len(recording) > rt.LARGEST:
            raise bt.Failure(f"the recording is {len(recording)} bytes, more than the page records")
        _, native_records = rt.replay_natively(karpo, path, os.path.join(work, "held"))
        bt.expect_bytes(native_records, records, "the records the held keys' recording replays to")
        word = page.watch_file(path)
        if not word.startswith("replay 1x"):
            raise bt.Failure(f"the page does not watch its own recording: '{word}'")
    except bt.Failure as failure:
        bt.report_failure("held key test", what, failure, page)
        return 1
    finally:
        page.close()
    print(f"held key test: passed ({pressed} presses held, {taken} taken by the game; the recording "
          f"{len(recording)} bytes, {'stopped at its largest size' if stopped else 'whole'}; said: '{said}')")
    return 0


if __name__ == "__main__":
    sys.exit(main())
