#!/usr/bin/env python3
"""Writes a playthrough's device script from its plan: timed high-level
steps (tap an object, place a board object, upgrade or sell one, terminate,
end), each touch point asked of the touch-point tool (Tools/TouchPoints) on
the built bundle, each step's touches under a comment that names what they
reach, so that the playthrough tests can hold them to the tool again.

    python3 Tools/Playthrough/make_playthrough.py Content/Playthrough/level1-won.plan
    python3 Tools/Playthrough/make_playthrough.py --check Content/Playthrough/*.plan

writes (or, with --check, compares) the script beside each plan, PLAN's
name with ".txt". The tool and the bundle are those of the build folder
(build/ beside this repository's Tools, or --tool and --bundle).

A plan is text, one step a line; "#" lines are copied to the script as they
stand, blank lines too; a step may end with ": what it is for", which its
comment carries:

    TIME tap SCENE OBJECT           a tap on a named object of a scene
    TIME place KIND COLUMN ROW ITEM  a drag from the palette ITEM that leaves a
                                     board object of KIND in cell (COLUMN, ROW)
    TIME upgrade KIND COLUMN ROW left|right
                                     the object of KIND in the cell upgraded
                                     with the panel's left (first) or right
                                     (second) offer: its plate, its offer
                                     button, the panel's buy button
    TIME sell KIND COLUMN ROW        the same through its sale button
    TIME terminate | TIME end        the system ends the game | the run ends

TIME is the device clock in seconds. A step's touches take 0.3 s (tap,
place) or 1.1 s (upgrade, sell); the next step must not start before.
"""

import argparse
import os
import subprocess
import sys

SCREEN = "480x320"
PLAY_SCENE = 8
FINGER = 0
TAP_LENGTH = 0.1
# A placement's drag: on the item, over the drag's end twice, lifted.
DRAG_STEP = 0.1
# An upgrade's or a sale's three taps, this far apart.
PANEL_TAP_GAP = 0.5

# The board objects' prefabs and their parts, as the play scene names them.
BOARD_PREFAB = "Board%d"
PLATE = "Plate"
OFFER_BUTTON = "Plate/UpgradeOfferButton1"
SALE_BUTTON = "Plate/PanelOpenButton"
# The unit panel's buy buttons, and the pose its opening button clones it
# at (position, then Euler angles in degrees).
PANEL_BUY = {"left": "UnitPanel/UpgradePanelContent/BuyBtLf", "right": "UnitPanel/UpgradePanelContent/BuyBtRt"}
PANEL_POSE = ["0.2317162", "-3.71758", "-6.082234", "50", "0", "180"]


class PlanError(Exception):
    pass


def upgrade_requests(kind, column, row, button, buy):
    """The three taps of an upgrade or a sale: (scene, request words)."""
    top = BOARD_PREFAB % kind
    placed = lambda part: ["placed", top + "/" + part, str(column), str(row)]
    return [(PLAY_SCENE, placed(PLATE)), (PLAY_SCENE, placed(button)),
            (PLAY_SCENE, ["prefab", PANEL_BUY[buy]] + PANEL_POSE)]


def whole(word, what, line):
    try:
        return int(word)
    except ValueError:
        raise PlanError("line %d: %s must be a whole number, not %r" % (line, what, word))


def parse_plan(text):
    """The plan's lines: ("text", line) or ("step", number, time, verb, words, note)."""
    entries = []
    for number, raw in enumerate(text.splitlines(), 1):
        line = raw.rstrip()
        if not line.strip() or line.lstrip().startswith("#"):
            entries.append(("text", line))
            continue
        body, _, note = line.partition(":")
        words = body.split()
        try:
            time = float(words[0])
        except ValueError:
            raise PlanError("line %d: a step starts with its time in seconds: %r" % (number, line))
        if len(words) < 2:
            raise PlanError("line %d: no step after the time" % number)
        verb, args = words[1], words[2:]
        shapes = {"tap": 2, "place": 4, "upgrade": 4, "sell": 3, "terminate": 0, "end": 0}
        if verb not in shapes:
            raise PlanError("line %d: unknown step %r (%s)" % (number, verb, ", ".join(shapes)))
        if len(args) != shapes[verb]:
            raise PlanError("line %d: %s takes %d words, not %d" % (number, verb, shapes[verb], len(args)))
        if verb == "tap":
            whole(args[0], "the scene", number)
        if verb in ("place", "upgrade", "sell"):
            for word, what in zip(args[:3], ("the kind", "the column", "the row")):
                whole(word, what, number)
        if verb == "upgrade" and args[3] not in PANEL_BUY:
            raise PlanError("line %d: an upgrade takes the left or the right offer, not %r" % (number, args[3]))
        entries.append(("step", number, time, verb, args, note.strip()))
    return entries


def step_taps(verb, args):
    """The step's touches as (offset, [(scene, request), ...] per touch)."""
    if verb == "tap":
        return [(int(args[0]), ["object", args[1]])]
    if verb == "place":
        kind, column, row, item = args
        return [(PLAY_SCENE, ["object", "/" + item]), (PLAY_SCENE, ["place", column, row])]
    if verb == "upgrade":
        return upgrade_requests(int(args[0]), args[1], args[2], OFFER_BUTTON, args[3])
    if verb == "sell":
        return upgrade_requests(int(args[0]), args[1], args[2], SALE_BUTTON, "left")
    return []


def ask_tool(tool, bundle, requests):
    """The tool's points for (scene, words) requests, one run per scene."""
    points = {}
    by_scene = {}
    for scene, words in requests:
        by_scene.setdefault(scene, [])
        if words not in by_scene[scene]:
            by_scene[scene].append(words)
    for scene, asked in sorted(by_scene.items()):
        command = [tool, "--bundle", bundle, "--scene", str(scene), "--screen", SCREEN]
        for words in asked:
            command += words
        run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, universal_newlines=True)
        lines = run.stdout.splitlines()
        if run.returncode != 0 or len(lines) != len(asked):
            raise PlanError("the touch-point tool on scene %d: %s" % (scene, run.stderr.strip() or run.stdout.strip()))
        for words, line in zip(asked, lines):
            points[(scene, tuple(words))] = line.strip()
    return points


def fmt(time):
    return "%.2f" % time


def touch(time, phase, point=None):
    return "%s touch %s %d%s" % (fmt(time), phase, FINGER, " " + point if point else "")


def write_script(entries, points):
    out = []
    ends_at = None
    for entry in entries:
        if entry[0] == "text":
            out.append(entry[1])
            continue
        _, number, time, verb, args, note = entry
        if ends_at is not None and time < ends_at - 1e-9:
            raise PlanError("line %d: the step at %s starts before the one above has lifted its finger (%s)"
                            % (number, fmt(time), fmt(ends_at)))
        if verb in ("terminate", "end"):
            out.append("%s %s" % (fmt(time), verb))
            ends_at = time
            continue
        out.append("# %s %s%s" % (verb, " ".join(args), ": " + note if note else ""))
        taps = [points[(scene, tuple(words))] for scene, words in step_taps(verb, args)]
        if verb == "place":
            item, end = taps
            out += [touch(time, "began", item), touch(time + DRAG_STEP, "moved", end),
                    touch(time + 2 * DRAG_STEP, "moved", end), touch(time + 3 * DRAG_STEP, "ended")]
            ends_at = time + 3 * DRAG_STEP
        else:
            for i, point in enumerate(taps):
                at = time + i * PANEL_TAP_GAP
                out += [touch(at, "began", point), touch(at + TAP_LENGTH, "ended")]
            ends_at = time + (len(taps) - 1) * PANEL_TAP_GAP + TAP_LENGTH
    return "\n".join(out).rstrip("\n") + "\n"


def generate(plan_path, tool, bundle):
    with open(plan_path) as f:
        entries = parse_plan(f.read())
    requests = []
    for entry in entries:
        if entry[0] == "step":
            requests += step_taps(entry[3], entry[4])
    return write_script(entries, ask_tool(tool, bundle, requests))


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser = argparse.ArgumentParser(description="Writes device scripts from playthrough plans.")
    parser.add_argument("plans", nargs="+", metavar="PLAN")
    parser.add_argument("--tool", default=os.path.join(root, "build/Tools/TouchPoints/zorva-touchpoints"))
    parser.add_argument("--bundle", default=os.path.join(root, "build/GameBundle"))
    parser.add_argument("--check", action="store_true", help="compare with the scripts instead of writing them")
    options = parser.parse_args()
    failed = False
    for plan in options.plans:
        script = os.path.splitext(plan)[0] + ".txt"
        try:
            text = generate(plan, options.tool, options.bundle)
        except (PlanError, OSError) as error:
            sys.stderr.write("%s: %s\n" % (plan, error))
            failed = True
            continue
        if options.check:
            try:
                with open(script) as f:
                    same = f.read() == text
            except OSError:
                same = False
            if not same:
                sys.stderr.write("%s: not what %s gives; run %s %s\n" % (script, plan, sys.argv[0], plan))
                failed = True
        else:
            with open(script, "w") as f:
                f.write(text)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
