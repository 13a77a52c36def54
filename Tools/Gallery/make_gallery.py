#!/usr/bin/env python3
"""Writes the gallery of the game's screens under docs/gallery/ from device
script runs of the default bundle: the looks test's tour
(Tests/Fixtures/Game/looks-taps.txt: the intro, the menu, a how-to-play
page, the level selection, the briefing, the play scene's prompt, a
keeper's upgrade panel, the pause menu), `make run`'s demo
(Content/demo-events.txt: the maze with walkers in it) and the won
playthrough of level 1 (its results screen). Each picture is a frame the
player wrote, as it wrote it.

    python3 Tools/Gallery/make_gallery.py [--build build] [--out docs/gallery]

The player and the bundle are those of the build folder; the runs take
about a minute in all.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EVERY = 3

# (run, picture name, device seconds)
SHOTS = [
    ("tour", "intro", 2.0),
    ("tour", "menu", 12.8),
    ("tour", "how-to-play", 14.0),
    ("tour", "level-selection", 17.0),
    ("tour", "briefing", 18.5),
    ("tour", "start-prompt", 20.0),
    ("tour", "upgrade-panel", 23.8),
    ("tour", "pause-menu", 72.0),
    ("demo", "maze", 140.0),
    ("won", "results", 392.0),
]

RUNS = {
    "tour": "Tests/Fixtures/Game/looks-taps.txt",
    "demo": "Content/demo-events.txt",
    "won": "Content/Playthrough/level1-won.txt",
}


def frame_name(seconds):
    return "frame-%06d.png" % (int(seconds * 30 / EVERY + 0.5) * EVERY)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--out", default=os.path.join(ROOT, "docs", "gallery"))
    args = parser.parse_args()
    player = os.path.join(args.build, "Classes", "Main", "zorva-player")
    bundle = os.path.join(args.build, "GameBundle")
    os.makedirs(args.out, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        for run, script in RUNS.items():
            frames = os.path.join(work, run)
            result = subprocess.run([player, "--bundle", bundle, "--home", os.path.join(work, run + "-home"), "--gl-api", "2",
                                     "--events", os.path.join(ROOT, script), "--frames-out", frames, "--every", str(EVERY)],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if result.returncode != 0:
                sys.exit("%s: the player exited with %d" % (script, result.returncode))
        for run, name, seconds in SHOTS:
            source = os.path.join(work, run, frame_name(seconds))
            if not os.path.exists(source):
                sys.exit("%s: no frame at %.1f s" % (RUNS[run], seconds))
            shutil.copyfile(source, os.path.join(args.out, name + ".png"))
            print(os.path.join(os.path.relpath(args.out, ROOT), name + ".png"))


if __name__ == "__main__":
    main()
