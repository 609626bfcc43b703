#!/usr/bin/python3
"""The browser build played with a gamepad in headless Chromium, against the headless runner.

    pad_test.py --karpo build/karpo --site build-web/site [--work DIR]

A stand-in navigator.getGamepads gives the page a pad of the Gamepad API's own shape (mapping
"standard"), plugged in with a gamepadconnected event. In stepped mode (src/host/web/stepped_host.h)
a name is registered with the keyboard (a name is typed text), then the pad alone plays on: the
shoulders point at the slot (the status line says which), the right trigger chooses it, the d-pad
walks a floor, the face buttons win a battle and go on, the stairs, Back quits. Every snapshot is
compared pixel for pixel with the headless runner's for the same keys, and the records byte for
byte. Then: a pad pulled out mid-game leaves the game as it was; the page's settings give a key and
a pad button other actions (a remapped key walks, the old one no longer does), refuse a key given to
two actions with a line saying which, and survive a reload.
"""
import os
import sys

import browser_test as bt
import touch_test as tt

HERE = bt.HERE
CLOCK = bt.PLAY_CLOCK
# The standard layout's buttons for the game's keys (host/shared/controls.cpp's defaults).
BUTTONS = {"1": 0, "2": 1, "3": 2, "g": 3, "q": 8, "enter": 9, "up": 12, "down": 13, "left": 14, "right": 15}
LEFT_SHOULDER, RIGHT_SHOULDER, RIGHT_TRIGGER = 4, 5, 7
STAND_IN = """
    const pad = { id: 'stand-in pad', index: 0, connected: true, mapping: 'standard', timestamp: 0,
                  axes: [0, 0, 0, 0], vibrationActuator: null,
                  buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })) };
    window.standInPad = pad;
    Object.defineProperty(navigator, 'getGamepads', { configurable: true, value: () => [pad.connected ? pad : null] });
    const connected = new Event('gamepadconnected');
    connected.gamepad = pad;
    window.dispatchEvent(connected);"""
# Each press of button b, n times: pressed and let go, each read by the page at once.
PRESS = """
    const pad = window.standInPad, b = arguments[0];
    for (let k = 0; k < arguments[1]; ++k) {
      for (const down of [true, false]) {
        pad.buttons[b].pressed = down;
        pad.buttons[b].value = down ? 1 : 0;
        pad.timestamp += 1;
        Module.karpo.readPads();
      }
    }"""


def pad_press(page, button, count=1):
    page.js(PRESS, button, count)
    return 2 * count


def play_by_pad(page, commands, shots, work, label):
    """Key script lines played with the stand-in pad; a digit on the records screen is the slot the
    shoulders point at, chosen by the right trigger."""
    i = 0
    walked = False
    pointed = None
    while True:
        page.until(lambda: page.js("return karpoTest.waiting !== null || karpoTest.ended !== null"),
                   f"the next step of {label} (line {i})")
        if pointed is not None:
            # Said as the game took the pad's presses.
            said = page.status()
            if f"the pad points at slot {pointed} (right-trigger chooses it)" not in said:
                raise bt.Failure(f"{label}: the status line says '{said}' with the pad at slot {pointed}")
            pointed = None
        if page.js("return karpoTest.ended") is not None:
            if i < len(commands):
                raise bt.Failure(f"{label}: the game ended with {len(commands) - i} lines of the script left")
            return
        events = keys = 0
        before = page.js("return karpoTest.pendingEvents()")
        while i < len(commands) and commands[i][0] != "wait":
            command, argument = commands[i]
            i += 1
            if command == "snapshot":
                bt.compare_picture(page, shots, argument, work)
                continue
            if command != "press":
                raise bt.Failure(f"{label}: the pad cannot play '{command}' lines")
            parts = argument.split()
            key, count = parts[0], int(parts[1]) if len(parts) > 1 else 1
            walked = walked or key in ("up", "down", "left", "right")
            if key.isdigit() and not (walked and key in "123"):
                # From slot 1, where the pad points first, the left shoulder steps back round to 9.
                slot = int(key)
                if slot == 9:
                    events += pad_press(page, LEFT_SHOULDER)
                else:
                    events += pad_press(page, RIGHT_SHOULDER, slot - 1)
                pointed = slot
                events += pad_press(page, RIGHT_TRIGGER)
            elif key in BUTTONS:
                events += pad_press(page, BUTTONS[key], count)
            else:
                raise bt.Failure(f"{label}: no pad button for '{key}' at line {i}")
            keys += count
        page.until(lambda: page.js("return karpoTest.pendingEvents()") >= before + events,
                   f"{events} pad events before line {i} of {label}")
        if i == len(commands):
            return
        page.js(f"karpoTest.go({int(commands[i][1])})")
        i += 1
        page.until(lambda: page.js("return karpoTest.waiting !== null || karpoTest.ended !== null"),
                   f"the step before line {i} of {label} to run")
        got = page.js("return karpoTest.lastKeys")
        if got != keys:
            raise bt.Failure(f"{label}: the game got {got} keys from the pad before line {i}, the script has {keys}")


def use_controls(page, lines):
    """The page's settings panel: these lines, used; what it says."""
    page.js("document.getElementById('controls-panel').open = true;"
            "document.getElementById('controls-lines').value = arguments[0];"
            "document.getElementById('controls-said').textContent = '';"
            "document.getElementById('controls-use').click();", lines)
    return page.until(lambda: page.js("return document.getElementById('controls-said').textContent"),
                      "a word under the keys")


def main():
    given = bt.test_command_line(__doc__, "pad test")
    if not given:
        return 2
    args, karpo, work = given
    play = bt.read_script(os.path.join(HERE, "play.keys"))
    quit_lines = [("press", "q"), ("wait", "1")]
    game = tt.script_until(play, "floor-2") + quit_lines
    registered = tt.script_until(play, "records")
    game_shots, game_records = tt.native(karpo, game, work, "pad-game")
    # From the records screen, a right walk of five with "d" for the right (the settings' key).
    walk = [("press", "9"), ("wait", "1"), ("press", "right 5"), ("snapshot", "walked"), ("wait", "1")]
    walk_shots, _ = tt.native(karpo, registered + walk + quit_lines, work, "pad-walk")

    page = tt.TouchPage(args.test_site, work)

    def a_game_with_the_pad():
        page.open_blank()
        page.js("localStorage.clear()")
        page.open(f"stepped&clock={CLOCK}")
        page.js(STAND_IN)
        bt.play(page, bt.write_script(registered, os.path.join(work, "pad-registered.keys")), game_shots, work,
                "the name registered with the keyboard")
        play_by_pad(page, game[len(registered):], game_shots, work, "the game with the pad")
        bt.expect_bytes(page.storage_records(), game_records, "the records after the game with the pad")

    def a_pad_pulled_out():
        page.open(f"stepped&clock={CLOCK}")
        page.js(STAND_IN)
        page.js("karpoTest.go(3000)")
        page.until(lambda: page.js("return karpoTest.waiting === 3000"), "the records screen")
        page.js("const pad = window.standInPad; pad.buttons[15].pressed = true; Module.karpo.readPads();"
                "pad.connected = false; const gone = new Event('gamepaddisconnected'); gone.gamepad = pad;"
                "window.dispatchEvent(gone);")
        if page.js("return Module.karpo.events.map((e) => e.buttons)") != [1 << 15, -1]:
            raise bt.Failure("a pad pulled out was not let go: " + str(page.js("return Module.karpo.events")))
        page.js("karpoTest.go(1)")
        page.until(lambda: page.js("return karpoTest.waiting !== null"), "the step after the pad was pulled out")

    def the_player_s_keys():
        page.open(f"stepped&clock={CLOCK}")
        said = use_controls(page, "key.up = w\nkey.down = w\n")
        if "w" not in said or "up" not in said or "down" not in said:
            raise bt.Failure(f"a key given to two actions: the page says '{said}'")
        said = use_controls(page, "key.right = d\npad.a = go-on\nnot a line\n")
        if "line 3" not in said:
            raise bt.Failure(f"a line not understood: the page says '{said}'")
        page.driver.refresh()
        page.until(lambda: page.js("return window.karpoTest && karpoTest.waiting !== null"), "the reloaded page")
        kept = page.js("return [document.getElementById('controls-lines').value,"
                       "document.getElementById('controls-said').textContent]")
        if kept[0] != "key.right = d\npad.a = go-on\nnot a line\n" or "line 3" not in kept[1]:
            raise bt.Failure(f"the keys after a reload: {kept}")
        # The remapped key walks; the old one, pressed between, no longer does.
        bt.play(page, bt.write_script(registered, os.path.join(work, "pad-registered.keys")), walk_shots, work,
                "the name registered")
        page.press(["\ue014"] * 3)  # the cursor's right, given away
        page.until(lambda: page.js("return karpoTest.pendingEvents()") >= 3, "the old key's events")
        page.js("karpoTest.go(1)")
        page.until(lambda: page.js("return karpoTest.waiting !== null"), "the step after the old key")
        if page.js("return karpoTest.lastKeys") != 0:
            raise bt.Failure("the cursor's right still gives the game a key after it was given away")
        bt.play(page, bt.write_script([("press", "9"), ("wait", "1"), ("press", "d"), ("press", "d"),
                                       ("press", "d"), ("press", "d"), ("press", "d"), ("snapshot", "walked"),
                                       ("wait", "1")], os.path.join(work, "pad-mapped.keys")),
                walk_shots, work, "the walk with the player's key")

    # The cases in order, on one page.
    cases = [("a game with the pad", a_game_with_the_pad),
             ("a pad pulled out", a_pad_pulled_out),
             ("the player's keys", the_player_s_keys)]
    try:
        status = bt.run_cases("pad test", cases, page)
    finally:
        page.close()
    if status:
        return status
    print("pad test: passed (a floor and a battle with the stand-in pad as the headless runner plays them; the "
          "slot on the status line; a pad pulled out; the player's keys refused, kept over a reload, and played)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
