#!/usr/bin/python3
"""The browser build played by touch on an emulated phone in headless Chromium, against the headless runner.

    touch_test.py --karpo build/karpo --site build-web/site [--work DIR]

With touch emulation at 390 x 844 and 844 x 390, a game is played by the page's touch controls alone
in the test build's stepped mode (src/host/web/stepped_host.h): a slot chosen with the digit row, a
name typed through the typing field the "type" button brings up, the walk with the direction pad, a
battle won with the hand buttons, the stairs, "q". Every snapshot is compared pixel for pixel with
the headless runner's for the same keys, and the records byte for byte with the runner's karpo.dat;
the page has no scroll and every control stays in view. Then: after a battle won, a tab closed,
reloaded or hidden holds in its slot exactly what "q" would have written, and a hidden tab plays on
when it comes back; "play again" after "q" shows the title and the records screen with the saved
totals; an accepted load starts the game again with the loaded records, a refused one changes
nothing; a held direction repeats at the desktop's pace and a thumb slides to another; the typing
field has the focus (and a caret) only while a name is typed; at a desktop's size with a keyboard
the controls are not shown and the key help wraps at 640 and 390 pixels; a real key hides the
controls.
"""
import os
import shutil
import sys

import browser_test as bt
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

HERE = bt.HERE
CLOCK = bt.PLAY_CLOCK
PAD = {"up": "ArrowUp", "down": "ArrowDown", "left": "ArrowLeft", "right": "ArrowRight"}
# Every control's place on the page, by the key it gives.
CENTRES = """
    const out = {};
    for (const b of document.querySelectorAll('.controls button, #again')) {
      const r = b.getBoundingClientRect();
      if (r.width === 0) continue;
      const name = b.id === 'type' || b.id === 'again' ? b.id
                 : (b.closest('#digits') ? 'digit ' : '') + (b.dataset.code || b.dataset.text);
      out[name] = [r.left + r.width / 2, r.top + r.height / 2];
    }
    return out;"""
# What must hold of the page's layout on a phone: no scroll, the picture and every control in view.
LAYOUT = """
    const w = innerWidth, h = innerHeight, e = document.documentElement;
    const inside = (r) => r.left >= -0.5 && r.top >= -0.5 && r.right <= w + 0.5 && r.bottom <= h + 0.5;
    const canvas = document.getElementById('screen').getBoundingClientRect();
    const faults = [];
    if (e.scrollWidth > w || e.scrollHeight > h) faults.push(`the page scrolls: ${e.scrollWidth} x ${e.scrollHeight} in ${w} x ${h}`);
    if (!inside(canvas)) faults.push('the picture is cut');
    if (getComputedStyle(document.body).touchAction !== 'manipulation') faults.push('a double tap zooms the page');
    for (const b of document.querySelectorAll('.controls button')) {
      const r = b.getBoundingClientRect();
      if (r.width < 30 || r.height < 30) faults.push(`${b.textContent} is ${r.width} x ${r.height}`);
      if (!inside(r)) faults.push(`${b.textContent} is out of view`);
      const style = getComputedStyle(b);
      if (style.touchAction !== 'none' || style.userSelect !== 'none')
        faults.push(`${b.textContent} can be zoomed or selected (${style.touchAction}, ${style.userSelect})`);
      if (r.left < canvas.right && r.right > canvas.left && r.top < canvas.bottom && r.bottom > canvas.top)
        faults.push(`${b.textContent} covers the picture`);
    }
    return [faults, canvas.width, canvas.height];"""
# Every control shown, the page's own buttons and "How to play" among them: a finger's size, its label whole.
FINGER_SIZED = """
    const faults = [];
    for (const b of document.querySelectorAll('button, summary')) {
      const r = b.getBoundingClientRect();
      if (r.width === 0 && r.height === 0) continue;
      const label = b.getAttribute('aria-label') || b.textContent.trim();
      if (r.width < 44 || r.height < 44) faults.push(`"${label}" is ${r.width.toFixed(1)} x ${r.height.toFixed(1)}`);
      if (b.scrollWidth > b.clientWidth || b.scrollHeight > b.clientHeight)
        faults.push(`"${label}" is cut (${b.scrollWidth} x ${b.scrollHeight} in ${b.clientWidth} x ${b.clientHeight})`);
    }
    return faults;"""
PICTURE_WIDTH = "return document.getElementById('screen').getBoundingClientRect().width"


class TouchPage(bt.Page):
    def emulate(self, width, height, touch=True):
        """This tab as a phone (touch, mobile) or as a desktop window of this size with a keyboard."""
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                    {"width": width, "height": height, "deviceScaleFactor": 2 if touch else 1,
                                     "mobile": touch})
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                    {"enabled": touch, "maxTouchPoints": 5 if touch else 1})

    def touch(self, kind, point=None):
        points = [{"x": point[0], "y": point[1]}] if point else []
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})

    def tap(self, point):
        self.touch("touchStart", point)
        self.touch("touchEnd")

    def centres(self):
        return self.js(CENTRES)

    def type_text(self, text):
        """A name typed on the phone's keyboard: committed into the focused typing field."""
        self.driver.execute_cdp_cmd("Input.insertText", {"text": text})

    def storage_records(self):
        """The records file the page's storage holds, as the desktop would have it."""
        slots = self.js("""const out = {};
            for (let i = 0; i < localStorage.length; ++i) {
              const k = localStorage.key(i);
              if (k.startsWith('karpo.dat/')) out[k.slice(10)] = localStorage.getItem(k);
            }
            return out;""")
        last = max((int(n) for n in slots), default=0)
        out = bytearray(last * 128)
        for n, text in slots.items():
            out[(int(n) - 1) * 128:int(n) * 128] = bytes.fromhex(text)
        return bytes(out)

    def open_blank(self):
        """A page of the same site with no game (the server's answer to a missing file)."""
        self.driver.get(self.base + "no-game-here")


def play_by_touch(page, commands, shots, work, label):
    """A key script played with the touch controls. The digits of the records screen come from the
    digit row, the throws from the hand buttons, a name from the typing field."""
    i = 0
    walked = False
    while True:
        page.until(lambda: page.js("return karpoTest.waiting !== null || karpoTest.ended !== null"),
                   f"the next step of {label} (line {i})")
        if page.js("return karpoTest.ended") is not None:
            if i < len(commands):
                raise bt.Failure(f"{label}: the game ended with {len(commands) - i} lines of the script left")
            return
        centres = page.centres()
        events = keys = 0
        while i < len(commands) and commands[i][0] != "wait":
            command, argument = commands[i]
            i += 1
            if command == "snapshot":
                bt.compare_picture(page, shots, argument, work)
                continue
            if command == "type":
                page.tap(centres["type"])
                page.until(lambda: page.js("return document.activeElement.id === 'typing'"),
                           f"the typing field at line {i} of {label}")
                page.type_text(argument)
                events += 1
                keys += len(argument)
                continue
            if command != "press":
                raise bt.Failure(f"{label}: the test cannot play '{command}' lines")
            parts = argument.split()
            key, count = parts[0], int(parts[1]) if len(parts) > 1 else 1
            walked = walked or key in PAD
            if key in PAD:
                control = PAD[key]
            elif key == "enter":
                control = "Enter"
            elif key == "backspace":
                control = "Backspace"
            elif key.isdigit() and not (walked and key in "123"):
                control = "digit " + key
            else:
                control = key  # the hands, g and q
            if control not in centres:
                raise bt.Failure(f"{label}: no control for '{key}' at line {i}")
            for _ in range(count):
                page.tap(centres[control])
            events += count
            keys += count
        page.until(lambda: page.js("return karpoTest.pendingEvents()") >= events,
                   f"{events} key events before line {i} of {label}")
        if i == len(commands):
            return
        page.js(f"karpoTest.go({int(commands[i][1])})")
        i += 1
        page.until(lambda: page.js("return karpoTest.waiting !== null || karpoTest.ended !== null"),
                   f"the step before line {i} of {label} to run")
        got = page.js("return karpoTest.lastKeys")
        if got != keys:
            raise bt.Failure(f"{label}: the game got {got} keys from the touch controls before line {i}, "
                             f"the script has {keys}")


def script_until(commands, snapshot):
    """The script's lines up to the snapshot and the wait after it."""
    at = commands.index(("snapshot", snapshot))
    end = next(k for k in range(at, len(commands)) if commands[k][0] == "wait")
    return commands[:end + 1]


def native(karpo, commands, work, name, records=None):
    """The headless runner's snapshots and karpo.dat for these lines, from these records (or none)."""
    folder = os.path.join(work, name)
    shutil.rmtree(folder, ignore_errors=True)
    shots = bt.run_native(karpo, bt.write_script(commands, os.path.join(work, name + ".keys")), CLOCK, folder,
                          records)
    with open(os.path.join(folder, "karpo.dat"), "rb") as f:
        return shots, f.read()


def check_layout(page, label):
    faults, width, height = page.js(LAYOUT)
    if faults:
        raise bt.Failure(f"{label}: " + "; ".join(faults))
    return width, height


def check_sizes(page):
    """At a small phone, a large one, one turned and a tablet: every control a finger's size with its whole
    label, and the picture as wide with "How to play" open as with it folded. The picture sizes, to say."""
    sizes = []
    for width, height in ((320, 568), (390, 844), (844, 390), (768, 1024)):
        label = f"at {width} x {height}"
        page.emulate(width, height)
        page.open(f"stepped&clock={CLOCK}")
        page.js("karpoTest.go(3000)")
        page.until(lambda: page.js("return karpoTest.waiting === 3000"), f"the records screen {label}")
        check_layout(page, label)
        faults = page.js(FINGER_SIZED)
        if faults:
            raise bt.Failure(f"{label}: " + "; ".join(faults))
        folded = page.js(PICTURE_WIDTH)
        if page.js("return document.getElementById('help').open"):
            raise bt.Failure(f"{label}: \"How to play\" is open on a touch screen before it is asked for")
        summary = page.js("const r = document.querySelector('#help summary').getBoundingClientRect();"
                          "return [r.left + r.width / 2, r.top + r.height / 2];")
        page.tap(summary)
        page.until(lambda: page.js("return document.getElementById('help').open"), f"\"How to play\" open {label}")
        # The picture is laid out again a frame after its place changes.
        page.js("return new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))")
        opened = page.js(PICTURE_WIDTH)
        if opened < folded - 0.5:
            raise bt.Failure(f"{label}: \"How to play\" shrinks the picture from {folded:.0f} to {opened:.0f} px wide")
        if not page.js("const r = document.querySelector('#help p').getBoundingClientRect(); return r.top < innerHeight"):
            raise bt.Failure(f"{label}: \"How to play\" opened out of view")
        sizes.append(f"{width} x {height}: {folded:.0f}")
    return sizes


def wait_new_game(page, games):
    page.until(lambda: page.js("return karpoTest.games > arguments[0] && karpoTest.waiting !== null", games),
               "a new game's first step")


def main():
    given = bt.test_command_line(__doc__, "touch test")
    if not given:
        return 2
    args, karpo, work = given
    play = bt.read_script(os.path.join(HERE, "play.keys"))
    quit_lines = [("press", "q"), ("wait", "1")]
    # A game to the second floor: slot 9 registered and chosen, the walk, a battle won, the stairs.
    game = script_until(play, "floor-2") + quit_lines
    won = script_until(play, "after-battle-won")
    again = [("snapshot", "title")] + bt.read_script(os.path.join(HERE, "reload.keys"))
    game_shots, game_records = native(karpo, game, work, "game")
    won_shots, won_records = native(karpo, won + quit_lines, work, "won")
    sizes = []

    page = TouchPage(args.test_site, work)
    try:
        step = "every control at each size"
        page.open_blank()
        page.js("localStorage.clear()")
        widths = check_sizes(page)

        for width, height in ((390, 844), (844, 390)):
            step = f"a game by touch at {width} x {height}"
            page.emulate(width, height)
            page.open_blank()
            page.js("localStorage.clear()")
            page.open(f"stepped&clock={CLOCK}")
            if not page.js("return document.body.classList.contains('touch')"):
                raise bt.Failure("the touch controls are not shown on a touch screen")
            sizes.append(check_layout(page, "the records screen's layout"))
            play_by_touch(page, game, game_shots, work, f"the game at {width} x {height}")
            check_layout(page, "the layout after the game")
            bt.expect_bytes(page.storage_records(), game_records, "the records after the game by touch")

        step = "play again after q"
        saved = page.storage_records()
        again_shots, _ = native(karpo, again, work, "again", saved)
        games = page.js("return karpoTest.games")
        page.tap(page.centres()["again"])
        wait_new_game(page, games)
        play_by_touch(page, again, again_shots, work, "the game played again")

        step = "a refused load"
        # Again, by a tap on the picture this time.
        page.tap(page.js("const r = document.getElementById('screen').getBoundingClientRect();"
                         "return [r.left + r.width / 2, r.top + r.height / 2];"))
        wait_new_game(page, games + 1)
        page.js("karpoTest.go(3000)")
        page.until(lambda: page.js("return karpoTest.waiting === 3000"), "the records screen")
        picture, games = page.canvas_rgb(), page.js("return karpoTest.games")
        not_records = os.path.join(work, "not-records.dat")
        with open(not_records, "wb") as f:
            f.write(b"\x01" * 128)
        said = page.load_records(not_records)
        if not said.startswith("Not loaded"):
            raise bt.Failure(f"a file that is not a records file was taken: {said}")
        # A restart would have let the waiting step go before the page said a word.
        if page.js("return [karpoTest.games, karpoTest.waiting]") != [games, 3000] or page.canvas_rgb() != picture:
            raise bt.Failure("a refused load changed the game")
        bt.expect_bytes(page.storage_records(), saved, "the records after a refused load")

        step = "an accepted load"
        loaded = os.path.join(bt.SOURCE, "fuzz", "corpus", "fuzz_records", "nine-players")
        with open(loaded, "rb") as f:
            nine = f.read()
        loaded_shots, _ = native(karpo, again, work, "loaded", nine)
        said = page.load_records(loaded)
        if not said.startswith("Loaded"):
            raise bt.Failure(f"a records file was refused: {said}")
        wait_new_game(page, games)
        play_by_touch(page, again, loaded_shots, work, "the game after a load")

        for how in ("closed", "reloaded", "hidden"):
            step = f"a battle won, then the tab {how}"
            page.open_blank()
            page.js("localStorage.clear()")
            if how == "closed":
                page.driver.switch_to.new_window("tab")  # the tab the records are read in afterwards
                page.open_blank()
                blank = page.driver.current_window_handle
                page.driver.switch_to.window([h for h in page.driver.window_handles if h != blank][0])
            page.emulate(390, 844)
            page.open(f"stepped&clock={CLOCK}")
            play_by_touch(page, won, won_shots, work, f"the game before the tab is {how}")
            if page.js("return document.hidden") or page.storage_records() == won_records:
                raise bt.Failure("the slot was written before the tab went away")
            game_tab = page.driver.current_window_handle
            if how == "reloaded":
                page.driver.refresh()
                got = page.storage_records()
            elif how == "closed":
                page.driver.close()
                page.driver.switch_to.window(blank)
                got = page.storage_records()
            else:
                page.driver.switch_to.new_window("tab")
                page.open_blank()
                got = page.storage_records()
            bt.expect_bytes(got, won_records, f"the records after the tab was {how}")
            if how == "hidden":
                page.driver.close()
                page.driver.switch_to.window(game_tab)
                page.emulate(390, 844)
                play_by_touch(page, game[len(won):], game_shots, work, "the game after the tab came back")
                bt.expect_bytes(page.storage_records(), game_records, "the records of the game that was hidden")

        step = "a held direction"
        page.open(f"stepped&clock={CLOCK}")
        page.js("karpoTest.go(3000)")
        page.until(lambda: page.js("return karpoTest.waiting === 3000"), "the records screen")
        if page.js("return document.activeElement.id") == "typing":
            raise bt.Failure("the typing field has the focus (and a blinking caret) at the records screen")
        centres = page.centres()
        page.touch("touchStart", centres["ArrowRight"])
        page.until(lambda: page.js("return karpoTest.pendingEvents()") >= 3, "two repeats of a held direction")
        page.touch("touchMove", centres["ArrowDown"])
        page.until(lambda: page.js("return Module.karpo.events.some((e) => e.code !== 'ArrowRight')"),
                   "a thumb slid to another direction")
        page.touch("touchEnd")
        # Right held until the thumb left it (its repeats go on meanwhile), then down pressed afresh.
        slid = page.js("return Module.karpo.events.find((e) => e.code !== 'ArrowRight')")
        if (slid["code"], slid["repeat"]) != ("ArrowDown", False):
            raise bt.Failure(f"a thumb slid from right to down gave {slid}")
        events = page.js("return Module.karpo.events.slice(0, 3)")
        delay, interval = (page.js(f"return Module._karpo_key_repeat_ms({k})") for k in (0, 1))
        if [e.get("repeat") for e in events] != [False, True, True] or {e["code"] for e in events} != {"ArrowRight"}:
            raise bt.Failure(f"a held direction gave {events}")
        # Timers never fire early; they may fire late on a loaded machine.
        if events[1]["t"] - events[0]["t"] < delay - 1 or events[2]["t"] - events[1]["t"] < interval - 1:
            raise bt.Failure(f"a held direction repeated after {events[1]['t'] - events[0]['t']:.0f} ms, then "
                             f"{events[2]['t'] - events[1]['t']:.0f} ms; the desktop's pace is {delay} then {interval}")

        step = "the name line"
        for digit in ("0", "1"):
            page.tap(centres["digit " + digit])
        page.js("karpoTest.go(1)")
        page.until(lambda: page.js("return document.activeElement.id") == "typing",
                   "the typing field focused for the name line")

        step = "a real key"
        ActionChains(page.driver).send_keys(Keys.ARROW_DOWN).perform()
        page.until(lambda: not page.js("return document.body.classList.contains('touch')"),
                   "the touch controls hidden after a real key")

        step = "a desktop with a keyboard"
        for width, height in ((1280, 800), (640, 480), (390, 700)):
            page.emulate(width, height, touch=False)
            page.open(f"stepped&clock={CLOCK}")
            if page.js("return getComputedStyle(document.getElementById('pad')).display") != "none":
                raise bt.Failure(f"the touch controls are shown at {width} x {height} with a keyboard")
            scroll = page.js("const e = document.documentElement; return [e.scrollWidth, e.scrollHeight, innerWidth, innerHeight]")
            if scroll[0] > scroll[2] or scroll[1] > scroll[3]:
                raise bt.Failure(f"the page scrolls at {width} x {height}: {scroll}")
    except bt.Failure as failure:
        print(f"touch test: {step}: {failure}", file=sys.stderr)
        return 1
    finally:
        page.close()
    shown = ", ".join(f"{w:.0f} x {h:.0f}" for w, h in sizes)
    print(f"touch test: passed (every control a finger's size, the picture's width with \"How to play\" open "
          f"{', '.join(widths)}; a game by touch in portrait and landscape, the picture {shown}; play again; "
          "a refused and an accepted load; a closed, a reloaded and a hidden tab; a held direction; a desktop)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
