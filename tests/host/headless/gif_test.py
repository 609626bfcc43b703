#!/usr/bin/python3
"""karpo --headless --gif: the moving picture against the headless runner's own pictures.

    gif_test.py --karpo build/karpo

A short game (the title, a name typed with its cursor blinking, the records screen, the walk on
the first floor under its own palette, a battle with the hand spinning and throws won and lost) is
played with a snapshot every 20 ms of game time, once with --gif for the whole run and once with
--from and --to for a part of it. The GIF is decoded by Pillow, which lays each frame over the
ones before it as the file says, and at every snapshot where the picture stands still for the
GIF's resolution (the same 30 ms before and after) the frame shown at that game time equals the
snapshot's screen.png pixel for pixel; the last frame equals the final snapshot; the delays add
up to the game time covered, to the hundredth.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

STEP_MS = 20  # between snapshots
STILL_MS = 30  # a picture counts as still when it is the same this long before and after

# (lines that play, milliseconds of snapshots after them, milliseconds of game time after those)
SCRIPT = [
    (["clock 21:00:00.00"], 200, 0),                # the title's hold
    (["press 0", "press 1"], 1100, 0),              # the name line, its cursor blinking
    (["type Ann"], 300, 0),
    (["press enter"], 200, 0),                      # the records screen
    (["press 1"], 300, 0),                          # the first floor, its palette
    (["press right 115"], 800, 1200),               # the walk into the first enemy
    ([], 600, 0),                                   # the battle: the hand spins
    (["press 2"], 400, 0), (["press g"], 500, 0),   # a throw, "g", the spin again
    (["press 1"], 400, 0), (["press g"], 500, 0),
    (["press 3"], 400, 0), (["press g"], 300, 0),
]
CUT = (1150, 5230)  # --from, --to


class Failure(Exception):
    pass


def script_text():
    lines, n = [], 0
    for keys, shots, quiet in SCRIPT:
        lines += keys
        for _ in range(shots // STEP_MS):
            lines += [f"wait {STEP_MS}", f"snapshot s{n:05d}"]
            n += 1
        if quiet:
            lines.append(f"wait {quiet}")
    return "\n".join(lines) + "\n"


def run(karpo, work, extra):
    folder = tempfile.mkdtemp(dir=work)
    with open(os.path.join(folder, "keys.txt"), "w") as f:
        f.write(script_text())
    done = subprocess.run([karpo, "--headless", "--keys", "keys.txt"] + extra,
                          cwd=folder, capture_output=True, text=True, timeout=120)
    if done.returncode != 3:
        raise Failure(f"karpo {' '.join(extra)} ended with {done.returncode}: {done.stderr}")
    return folder


def snapshots(folder):
    """(game time, screen name, RGB bytes) of every snapshot, in order, and the final one."""
    shots = []
    for name in sorted(os.listdir(os.path.join(folder, "shots"))):
        path = os.path.join(folder, "shots", name)
        with open(os.path.join(path, "state.json")) as f:
            state = json.load(f)
        with Image.open(os.path.join(path, "screen.png")) as im:
            pixels = im.convert("RGB").tobytes()
        shots.append((state["elapsedMs"], state["screen"], pixels, name))
    final = [s for s in shots if s[3] == "final"][0]
    return [s for s in shots if s[3] != "final"], final


def frames(path):
    """(start in ms from the clip's start, duration in ms, RGB bytes) of every frame as shown."""
    out, start = [], 0
    with Image.open(path) as im:
        if im.size != (640, 400):
            raise Failure(f"{path}: {im.size}")
        for i in range(im.n_frames):
            im.seek(i)
            duration = im.info["duration"]
            out.append((start, duration, im.convert("RGB").tobytes()))
            start += duration
    return out


def shown_at(clip, ms):
    """The frame a player of the clip shows `ms` after its start."""
    shown = clip[0]
    for frame in clip:
        if frame[0] > ms:
            break
        shown = frame
    return shown


def check(clip, shots, final, start, end, what):
    total = sum(f[1] for f in clip)
    if total != (end - start) // 10 * 10:
        raise Failure(f"{what}: the delays add up to {total} ms, the clip covers {start}..{end}")
    if clip[-1][2] != final[2] and end == final[0]:
        raise Failure(f"{what}: the last frame is not the final picture")
    checked = set()
    inside = [s for s in shots if start <= s[0] < end]
    for i, (ms, screen, pixels, name) in enumerate(inside):
        # From the last snapshot STILL_MS or more before to the first STILL_MS or more after.
        before = [k for k, s in enumerate(shots) if s[0] <= ms - STILL_MS]
        after = [k for k, s in enumerate(shots) if s[0] >= ms + STILL_MS]
        if not before or not after or shots[before[-1]][0] < start or shots[after[0]][0] >= end:
            continue
        if any(s[2] != pixels for s in shots[before[-1]:after[0] + 1]):
            continue  # the picture changes within the GIF's hundredths here
        if shown_at(clip, ms - start)[2] != pixels:
            raise Failure(f"{what}: at {ms} ms ({name}, {screen}) the GIF shows another picture")
        checked.add(i)
    return len(checked), len(inside), {inside[i][1] for i in checked}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--karpo", required=True)
    args = parser.parse_args()
    karpo = os.path.abspath(args.karpo)
    work = tempfile.mkdtemp(prefix="karpo-gif-")
    try:
        whole = run(karpo, work, ["--snapshot", "shots", "--gif", "clip.gif"])
        shots, final = snapshots(whole)
        checked, seen, screens = check(frames(os.path.join(whole, "clip.gif")), shots, final, 0, final[0],
                                       "the whole run")
        print(f"whole run: {checked} of {seen} snapshots checked, screens {sorted(screens)}")
        if screens != {"title", "records", "floor", "battle"} or checked < seen // 3:
            raise Failure("too few snapshots stand still to check the clip")
        # The same game cut: the clip starts and ends where it was asked to.
        cut = run(karpo, work, ["--gif", "cut.gif", "--from", str(CUT[0]), "--to", str(CUT[1])])
        clip = frames(os.path.join(cut, "cut.gif"))
        checked, seen, screens = check(clip, shots, final, CUT[0], CUT[1], "--from --to")
        print(f"cut: {checked} of {seen} snapshots checked, screens {sorted(screens)}")
        if checked < seen // 3 or len(screens) < 2:
            raise Failure("too few snapshots stand still to check the cut")
    except Failure as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
