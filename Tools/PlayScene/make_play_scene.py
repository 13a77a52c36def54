#!/usr/bin/env python3
"""Writes Content/GamePlay.bundle.txt, the play scene that serves all nine
levels, with its prefabs and generated art. The scene repeats one shape per
board kind, wave unit and projectile kind; this script keeps them alike.

    python3 Tools/PlayScene/make_play_scene.py > Content/GamePlay.bundle.txt
"""

# The play scene is build index 8: level files are "level<index - 1>".
import math

SCENE_FILE = "level7"

out = []


def emit(text=""):
    out.append(text)


def obj(cls, name, fields, extra=""):
    emit("object %s name=%s%s" % (cls, name, extra))
    for k, v in fields:
        emit("  %s = %s" % (k, v))
    emit()


def vec(*v):
    return "(" + ", ".join(fmt(x) for x in v) + ")"


def fmt(x):
    if isinstance(x, float):
        s = ("%.4f" % x).rstrip("0").rstrip(".")
        return s if s not in ("-0", "") else "0"
    return str(x)


def refs(names):
    return "[" + ", ".join("@" + n for n in names) + "]"


# A game object with a transform and the given components: (class id,
# class, suffix, fields). Returns the transform's name.
def game_object(name, shown_name, components, position=None, scale=None, rotation=None, father=None, children=(), tag=None,
                active=True):
    comp_list = [(4, name + ".Transform")] + [(cid, name + "." + suffix) for cid, _, suffix, _ in components]
    fields = [("m_Name", '"%s"' % shown_name),
              ("m_Component", "[" + ", ".join("(%d, @%s)" % c for c in comp_list) + "]")]
    if tag is not None:
        fields.append(("m_Tag", str(tag)))
    fields.append(("m_IsActive", "true" if active else "false"))
    obj("GameObject", name, fields)
    t = [("m_GameObject", "@" + name)]
    if father:
        t.append(("m_Father", "@" + father))
    if position is not None:
        t.append(("m_LocalPosition", vec(*position)))
    if rotation is not None:
        t.append(("m_LocalRotation", vec(*rotation)))
    if scale is not None:
        t.append(("m_LocalScale", vec(*scale)))
    if children:
        t.append(("m_Children", refs([c + ".Transform" for c in children])))
    obj("Transform", name + ".Transform", t)
    for cid, cls, suffix, f in components:
        obj(cls, name + "." + suffix, [("m_GameObject", "@" + name)] + f)
    return name + ".Transform"


# The scripts go by the names the script manager's every-behaviour option
# gives them, so that every file of the bundle can refer to them alike and
# the manager lists them for the lookups by class name.
def script_name(cls):
    return "m_EveryBehaviourOf.%s..%s" % ("Game.First.dll" if cls == "TimedDestruction" else "Game.dll", cls)


def script_ref(cls):
    return '@"%s"' % script_name(cls)


def script(name, cls, fields=(), enabled=True):
    return (114, "MonoBehaviour", name, [("m_Enabled", "true" if enabled else "false"),
                                          ("m_Script", script_ref(cls))] + list(fields))


def mesh(m, material, enabled=True):
    return [(33, "MeshFilter", "Filter", [("m_Mesh", "@" + m)]),
            (23, "MeshRenderer", "Renderer", [("m_Enabled", "true" if enabled else "false"),
                                              ("m_Materials", "[@%s]" % material)])]


def box(trigger=False, size=None):
    f = [("m_Enabled", "true")]
    if trigger:
        f.append(("m_IsTrigger", "true"))
    if size:
        f.append(("m_Size", vec(*size)))
    return (65, "BoxCollider", "Box", f)


# ---------------------------------------------------------------- pictures
# Pictures the data builder composes (fills, shapes and words in the game's
# faces), each drawn at the size it takes on the 480 x 320 screen so that
# its words stay sharp. The device keeps a picture in the next power-of-two
# texture from its corner; the material scales to the picture's share.
PIXELS_PER_UNIT = 320.0 / 27.0
PICTURES = []


def power_of_two(n):
    p = 1
    while p < n:
        p *= 2
    return p


def units(pixels):
    return pixels / PIXELS_PER_UNIT


def rgba(c):
    return "(%d, %d, %d, %d)" % (tuple(c) + ((255,) if len(c) == 3 else ()))


def fill(x, y, w, h, c):
    return '("fill", %d, %d, %d, %d, %s)' % (x, y, w, h, rgba(c))


def words(x, y, width, size, c, style, text):
    return '("text", %d, %d, %d, %d, %s, "%s", "%s")' % (x, y, width, size, rgba(c), style, text)


def shape(x, y, w, h, kind, c, edge=None):
    """A disc, ring, square or triangle (pointing up) of w x h at x, y."""
    return '("picture", %d, %d, ("sheet", %d, %d, 1, 1, (0, 0, 0, 0), ("%s", 1, "none", %s, %s)))' % (
        x, y, w, h, kind, rgba(c), rgba(edge or c))


def rim(w, h, c, width=1):
    return [fill(0, 0, w, width, c), fill(0, h - width, w, width, c), fill(0, 0, width, h, c), fill(w - width, 0, width, h, c)]


def picture(name, w, h, background, parts, filter_point=False, turned=False):
    """Adds a composed picture of w x h pixels; returns its material's name.
    A turned picture is for an object turned half round: its material reads
    the texture backwards, so that it stands upright on the screen."""
    PICTURES.append((name, w, h, '("compose", %d, %d, %s%s)' % (w, h, rgba(background), "".join(", " + p for p in parts)),
                     filter_point, turned))
    return "Play.Material.Pic" + name


def emit_pictures():
    for name, w, h, source, filter_point, turned in PICTURES:
        fields = [("m_Name", '"PlayPic%s"' % name), ("source", source), ("m_TextureFormat", "4"), ("m_MipMap", "false")]
        if filter_point:
            fields.append(("m_TextureSettings.m_FilterMode", "0"))
        obj("Texture2D", "Play.Texture.Pic" + name, fields)
        su, sv = w / float(power_of_two(w)), h / float(power_of_two(h))
        share, offset = (su, sv), (0.0, 0.0)
        if turned:
            share, offset = (-su, -sv), (su, sv)
        obj("Material", "Play.Material.Pic" + name, [
            ("m_Name", '"PlayPic%s"' % name), ("m_Shader", "@Play.Shader.Picture"),
            ("m_SavedProperties.m_TexEnvs", '[(("_MainTex"), (@Play.Texture.Pic%s, %s, %s))]' % (name, vec(*share), vec(*offset)))])


CUBE = "Builtin.PrimitiveCube"
SPHERE = "Builtin.PrimitiveSphere"
CYLINDER = "Builtin.PrimitiveCylinder"
CAPSULE = "Builtin.PrimitiveCapsule"

# Tags as the build's tag manager lists them: "Enemy", then "Shot".
ENEMY_TAG = 20000
SHOT_TAG = 20001

COLOURS = {
    "Black": (0, 0, 0, 1), "White": (1, 1, 1, 1), "Grey": (0.45, 0.45, 0.45, 1), "Dark": (0.12, 0.12, 0.16, 1),
    "Red": (0.9, 0.15, 0.1, 1), "Green": (0.15, 0.8, 0.2, 1), "Blue": (0.15, 0.35, 0.95, 1),
    "Yellow": (1, 0.9, 0.1, 1), "Orange": (1, 0.55, 0.1, 1), "Cyan": (0.1, 0.85, 0.9, 1),
    "Magenta": (0.85, 0.2, 0.85, 1), "Navy": (0.08, 0.1, 0.3, 1), "Brown": (0.5, 0.3, 0.12, 1),
    "Teal": (0.1, 0.5, 0.5, 1), "Lime": (0.6, 0.95, 0.2, 1), "Pink": (1, 0.55, 0.7, 1),
    "Olive": (0.5, 0.5, 0.1, 1), "Purple": (0.45, 0.15, 0.7, 1), "Sky": (0.55, 0.8, 1, 1),
    "Silver": (0.75, 0.75, 0.8, 1), "Gold": (0.85, 0.65, 0.15, 1), "Shade": (0, 0, 0, 0.55),
}

# Board kinds 11 to 28: body colour, turret colour, body mesh; the four
# trees (11, 16, 21, 26) each have a colour family.
BOARD_LOOKS = {
    11: ("Grey", "Red", CUBE), 12: ("Grey", "Orange", CUBE), 13: ("Silver", "Orange", CUBE),
    14: ("Grey", "Pink", CYLINDER), 15: ("Silver", "Pink", CYLINDER),
    16: ("Brown", "Yellow", CUBE), 17: ("Brown", "Gold", CUBE), 18: ("Gold", "Gold", CUBE),
    19: ("Brown", "Lime", CYLINDER), 20: ("Gold", "Lime", CYLINDER),
    21: ("Navy", "Sky", SPHERE), 22: ("Navy", "Cyan", SPHERE), 23: ("Blue", "Cyan", SPHERE),
    24: ("Navy", "Teal", CYLINDER), 25: ("Blue", "Teal", CYLINDER),
    26: ("Purple", "Magenta", SPHERE), 27: ("Purple", "Pink", SPHERE), 28: ("Magenta", "White", SPHERE),
}
TWO_OFFERS = (11, 16, 21)
# The range each kind notices wave units in. The straight shots of kinds 11
# to 15 fly 0.1 s at 25 units a second, so their range stays inside that
# reach (with the unit's half-size): a unit noticed further out would hold
# the aim while every shot at it fell short.
RANGE_RADIUS = {k: ("2.2" if 11 <= k <= 15 else "3.2") for k in range(11, 29)}
LAST_STAGES = (13, 15, 18, 20, 23, 25, 28)

# The projectile kinds in the pool's order and the shots that keep their
# renderer under their own names.
SHOT_KINDS = [3, 4, 5, 6, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28]
SHOT_NAMES = {5: "FlareShot", 21: "FrostShot", 26: "OrbShot", 24: "BeamShot"}

# Unit sheets: per batch the types from the sheet's top row down (v offsets
# 0.75, 0.5, 0.25, 0 from the top), a shape and two colours each.
UNIT_SHEETS = [
    ("UnitQuadsA", [(7, "triangle", (230, 60, 40, 255), (250, 140, 90, 255)),
                    (12, "square", (200, 40, 160, 255), (240, 110, 210, 255)),
                    (1, "disc", (230, 40, 40, 255), (255, 120, 110, 255)),
                    (6, "ring", (240, 90, 20, 255), (255, 170, 80, 255))]),
    ("UnitQuadsB", [(13, "triangle", (150, 40, 200, 255), (200, 120, 240, 255)),
                    (4, "square", (200, 30, 60, 255), (250, 100, 130, 255)),
                    (14, "disc", (180, 20, 100, 255), (240, 90, 170, 255)),
                    (2, "ring", (220, 50, 90, 255), (250, 130, 160, 255))]),
    ("UnitQuadsC", [(8, "triangle", (170, 90, 20, 255), (230, 160, 70, 255)),
                    (15, "square", (190, 30, 30, 255), (240, 90, 60, 255)),
                    (5, "disc", (210, 70, 130, 255), (250, 150, 190, 255)),
                    (3, "ring", (200, 40, 20, 255), (250, 110, 60, 255))]),
]

out_head = '''# The play scene that serves all nine levels (written by
# Tools/PlayScene/make_play_scene.py: change that and run it again). The
# keeper carries the chosen level and mode; the controller lays the level's
# walls, entry and exit and dresses the board with the level's ground and
# overlay. A scene opened directly carries a keeper of its own (the first
# keeper of a run stays; a later one removes itself).
#
# Landscape 480 x 320: an orthographic camera of size 13.5 at (6.89, 0,
# -10) looking down +z shows 11.85 pixels a unit; the board (x -13.36 to
# 13.34, y -12.95 to 12.955) fills the left 316 pixels, the palette, the
# buttons and the HUD the strip to its right. Depths: board objects 2.6,
# wave units 2.8, the ground 3.2 with its overlay at 3.1.
'''


def main():
    emit(out_head.rstrip("\n"))
    emit()
    emit('file "%s"' % SCENE_FILE)
    emit()
    scene()
    emit('file "sharedassets0.assets"')
    emit()
    assets()
    return "\n".join(out).rstrip("\n") + "\n"


# The numbers stand right of their names on the HUD's plate.
HUD = [("LivesText", 0.88, 0.828), ("MoneyText", 0.88, 0.768), ("WaveText", 0.88, 0.708)]

PALETTE = [("ItemPin", 11), ("ItemFlare", 16), ("ItemBolt", 11), ("ItemRocket", 16), ("ItemFrost", 21), ("ItemOrb", 26)]
PALETTE_COLOURS = ["Silver", "Orange", "Red", "Yellow", "Sky", "Magenta"]


def palette_position(i):
    return (16.5 + 4.5 * (i % 2), 2.5 - 4.5 * (i // 2), 1.0)


def scene():
    emit("# ---------------------------------------------------------------- camera and light")
    emit()
    game_object("Play.Camera", "Main Camera", [
        (20, "Camera", "Camera", [("m_Enabled", "true"), ("m_ClearFlags", "2"), ("m_BackGroundColor", "(0.05, 0.06, 0.08, 1)"),
                                  ("orthographic", "true"), ('"orthographic size"', "13.5")]),
        (92, "GUILayer", "Layer", [("m_Enabled", "true")]),
        (81, "AudioListener", "Ear", [("m_Enabled", "true")]),
    ], position=(6.89, 0, -10), tag=5)
    game_object("Play.Light", "Light", [
        (108, "Light", "Light", [("m_Enabled", "true"), ("m_Type", "1"), ("m_Color", "(1, 1, 1, 1)"), ("m_Intensity", "0.6")]),
    ], position=(0, 0, -10))

    emit("# ---------------------------------------------------------------- keeper")
    emit("# The level opened directly: level 1, the first mode, a fresh start.")
    emit()
    game_object("Play.Keeper", "PersistentSettings", [
        script("Progress", "SavedProgress"),
        script("Settings", "PersistentSettings", [("chosenLevel", "1"), ("difficulty", "1"), ("sceneMode", '"freshStart"')]),
        script("Click", "ClickSound", [("clip", "@Play.Clip.Click")]),
        (82, "AudioSource", "Sound", [("m_Enabled", "true"), ("m_PlayOnAwake", "false")]),
    ])

    emit("# The click of the button that opened the scene: the button went with the")
    emit("# scene it stood in before its click was heard, so the scene it opened")
    emit("# plays it as it wakes, at the buttons' volume.")
    emit()
    game_object("Play.ArrivalClick", "ArrivalClick", [
        (82, "AudioSource", "Sound", [("m_Enabled", "true"), ("m_audioClip", "@Play.Clip.Click"), ("m_PlayOnAwake", "true"),
                                      ("m_Volume", "0.2")])])

    emit("# ---------------------------------------------------------------- controller")
    emit()
    materials = []
    for level in range(1, 9):
        materials += ["Play.Material.Ground%d" % level, "Play.Material.Overlay%d" % level]
    materials.append("Play.Material.Ground9")
    game_object("Play.Controller", "GameController", [
        script("Script", "GameController", [
            ("livesText", "@Play.LivesText"), ("moneyText", "@Play.MoneyText"), ("waveText", "@Play.WaveText"),
            ("countdownText", "@Play.CountdownText"), ("countdownClip", "@Play.Clip.Tick"),
            ("goalAlarmClip", "@Play.Clip.Alarm"), ("levelMaterials", refs(materials)), ("linePrefab", "@Play.GridLine")]),
        script("Effects", "EffectPool", [("effectPrefab", "@Play.Effect"), ("effectSound", "@Play.Clip.Effect")]),
        (82, "AudioSource", "Sound", [("m_Enabled", "true"), ("m_PlayOnAwake", "false"), ("m_Volume", "1")]),
        script("Shots", "ProjectilePool", [("prefabs", refs(["Play.Shot%d" % k for k in SHOT_KINDS]))]),
    ])

    emit("# ---------------------------------------------------------------- spawner")
    emit()
    game_object("Play.Spawner", "WaveSpawner", [
        script("Script", "WaveSpawner", [("kindPrefab%d" % k, "@Play.Walker%d" % k) for k in range(1, 16)]),
    ])

    emit("# ---------------------------------------------------------------- board prefabs")
    emit()
    game_object("Play.Prefabs", "BoardPrefabs", [
        script("Script", "BoardPrefabs", [("prefab%d" % k, "@Play.Board%d" % k) for k in range(11, 29)]),
    ])

    emit("# ---------------------------------------------------------------- sprite-quad batches")
    emit("# Under the names the batch cache looks for: the three ground unit sheets,")
    emit("# the air units' sheet, the board scripts' batch and the effect sheet's.")
    emit()
    for name in ["UnitQuadsA", "UnitQuadsB", "UnitQuadsC", "UnitQuadsAir", "BoardQuads", "EffectQuads"]:
        game_object("Play." + name, name, [
            script("Batch", "TrackingQuadBatch", [("material", "@Play.Material.%s" % name), ("growthBlockSize", "20"),
                                                  ("automaticBounds", "true")]),
        ])

    emit("# ---------------------------------------------------------------- board")
    emit("# The ground and overlay take the level's materials; the backdrop is the")
    emit("# hidden look object; the surface is what the palette's drag ray hits.")
    emit("# The backdrop also sounds the start prompt's click: the prompt removes")
    emit("# itself, and its own source with it, in the frame of its tap, so a")
    emit("# touch button with nothing of its own, on a box a little inside the")
    emit("# prompt's, plays the click from the backdrop, which stays. It can be")
    emit("# pressed only while the prompt waits: the level's start switches the")
    emit("# backdrop's renderer off, and its script runs before the prompt's.")
    emit()
    board_scale = (26.7, 25.905, 0.02)
    board_centre = (-0.01, 0.0025)
    game_object("Play.Ground", "LookGround", mesh(CUBE, "Play.Material.Ground1"),
                position=(board_centre[0], board_centre[1], 3.2), scale=board_scale)
    game_object("Play.Overlay", "LookOverlay", mesh(CUBE, "Play.Material.Overlay1"),
                position=(board_centre[0], board_centre[1], 3.1), scale=board_scale)
    backdrop_position, backdrop_scale = (6.89, 0, 3.4), (41, 28, 0.02)
    prompt_box = [(units(PROMPT_PIXELS[i]) - 2 * units(PROMPT_CLICK_INSET)) / backdrop_scale[i] for i in (0, 1)] + [1]
    prompt_centre = [(PROMPT_POSITION[i] - backdrop_position[i]) / backdrop_scale[i] for i in (0, 1)] + [0]
    game_object("Play.Backdrop", "LookBackdrop", mesh(CUBE, "Play.Material.Dark") + [
        (65, "BoxCollider", "Box", [("m_Enabled", "true"), ("m_Size", vec(*prompt_box)), ("m_Center", vec(*prompt_centre))]),
        script("Script", "InertTouchButton", [("clickSound", "@Play.Clip.Click")]),
        (82, "AudioSource", "Sound", [("m_Enabled", "true"), ("m_PlayOnAwake", "false")])],
        position=backdrop_position, scale=backdrop_scale)
    game_object("Play.Surface", "BoardSurface", [(33, "MeshFilter", "Filter", [("m_Mesh", "@" + CUBE)]),
                                                 (23, "MeshRenderer", "Renderer", [("m_Enabled", "false"),
                                                                                   ("m_Materials", "[@Play.Material.Grey]")]),
                                                 box()],
                position=(board_centre[0], board_centre[1], 3.0), scale=(board_scale[0], board_scale[1], 0.1))

    emit("# ---------------------------------------------------------------- HUD")
    emit("# A plate names the three numbers the controller writes beside it.")
    emit()
    game_object("Play.HudPlate", "HudPlate", mesh(CUBE, hud_plate()), position=screen_point(398, 75, 1.2),
                scale=(units(HUD_PLATE[0]), units(HUD_PLATE[1]), 0.1))
    for name, x, y in HUD:
        game_object("Play." + name, name, [(132, "GUIText", "Text", [("m_Enabled", "false"), ('m_Text', '""'), ("m_Anchor", "4")])],
                    position=(x, y, 0))
    game_object("Play.CountdownText", "CountdownText", [
        (132, "GUIText", "Text", [("m_Enabled", "false"), ("m_Text", '""'), ("m_Anchor", "4"), ("m_Font", "@Play.BoldFont"),
                                  ("m_Material", "@Play.Material.BoldFont")])], position=(0.34, 0.5, 0))

    emit("# ---------------------------------------------------------------- palette")
    emit("# Six items in two columns right of the board, each a picture of what it")
    emit("# builds with its name and price; each item's price overlay (a shade over")
    emit("# it, named as the item) shows while the funds fall short. The bar along")
    emit("# the palette's foot is its highlight while dragging; a line above it")
    emit("# tells what the items are for.")
    emit()
    game_object("Play.Highlight", "BuildPalette", mesh(CUBE, "Play.Material.White", enabled=False),
                position=(18.75, -10.8, 1), scale=(9, 0.3, 0.1))
    for i, (name, kind) in enumerate(PALETTE):
        x, y, z = palette_position(i)
        child = "Play.%sPrice" % name
        game_object("Play." + name, name, mesh(CUBE, palette_picture(i)) + [
            box(),
            script("Script", "BuildPaletteItem", [("itemPrefabs", refs(["Play.Board%d" % k for k in PALETTE_CODES])),
                                                  ("snapClip", "@Play.Clip.Snap")]),
            (82, "AudioSource", "Sound", [("m_Enabled", "true"), ("m_PlayOnAwake", "false")])],
                    position=(x, y, z), scale=(units(ITEM_PIXELS), units(ITEM_PIXELS), 0.5), children=[child])
        game_object(child, name, mesh(CUBE, "Play.Material.Shade") + [script("Script", "PriceOverlay")],
                    father="Play.%s.Transform" % name, position=(0, 0, -0.6), scale=(1, 1, 0.1))
    game_object("Play.PaletteHint", "PaletteHint", mesh(CUBE, palette_hint()), position=screen_point(398, 272, 1.2),
                scale=(units(PALETTE_HINT[0]), units(PALETTE_HINT[1]), 0.1))

    emit("# ---------------------------------------------------------------- buttons")
    emit("# Each shows what it does: an icon and a word.")
    emit()
    size = (units(BUTTON_PIXELS), units(BUTTON_PIXELS), 0.5)
    game_object("Play.Pause", "PauseToggle", mesh(CUBE, button_picture("Pause")) + [
        box(), script("Script", "PauseToggle", [("pausedMaterial", "@" + button_picture("Play")),
                                                ("runningMaterial", "@" + button_picture("Pause"))])],
        position=(15.2, 11.2, 1), scale=size)
    game_object("Play.Speed", "SpeedToggle", mesh(CUBE, button_picture("Fast")) + [box(), script("Script", "SpeedToggle")],
                position=(18.2, 11.2, 1), scale=size)
    game_object("Play.NextWave", "NextWaveButton", mesh(CUBE, button_picture("Next")) + [
        box(), script("Script", "NextWaveButton")], position=(21.2, 11.2, 1), scale=size)
    game_object("Play.PauseButton", "PauseButton", mesh(CUBE, button_picture("Menu")) + [
        box(), script("Script", "PauseButton", [("overlayPrefab", "@Play.PauseOverlay")])],
        position=(24.2, 11.2, 1), scale=size)
    emit("# The prompt of a fresh first level: shown by its script, tapped to begin;")
    emit("# silent itself, its click is the backdrop's.")
    emit()
    game_object("Play.Prompt", "LevelStartPrompt", mesh(CUBE, prompt_picture(), enabled=False) + [
        box(), script("Script", "LevelStartPrompt")],
        position=PROMPT_POSITION, scale=(units(PROMPT_PIXELS[0]), units(PROMPT_PIXELS[1]), 0.5))


def screen_point(x, y, z):
    """The world point the play camera shows at the screen pixel (x, y)."""
    return (6.89 + (x - 240) / PIXELS_PER_UNIT, (160 - y) / PIXELS_PER_UNIT, z)


# Colours of the pictures' words and plates.
INK = (24, 24, 32)
PAPER = (245, 245, 240)
GOLD = (250, 210, 80)
PLATE = (30, 34, 48)
PLATE_RIM = (70, 78, 100)

HUD_PLATE = (156, 58)


def hud_plate():
    w, h = HUD_PLATE
    parts = [fill(1, 1, w - 2, h - 2, PLATE)] + rim(w, h, PLATE_RIM)
    # One row per number, at the screen rows the texts stand on.
    for row, (label, icon) in enumerate((("Lives", "heart"), ("Money", "coin"), ("Wave", "wave"))):
        top = 3 + 19 * row
        if icon == "heart":
            parts.append(words(3, top - 2, 18, 14, (230, 60, 70), "bold centre", "\u2665"))
        elif icon == "coin":
            parts += [shape(5, top, 14, 14, "disc", GOLD), words(5, top - 1, 14, 10, (120, 80, 10), "bold centre", "$")]
        else:
            parts += arrow(6, top + 1, 12, 12, (120, 200, 255))
        parts.append(words(24, top - 1, 60, 11, (210, 215, 230), "regular", label))
    return picture("HudPlate", w, h, PLATE, parts)


PALETTE_HINT = (156, 15)


def palette_hint():
    w, h = PALETTE_HINT
    return picture("PaletteHint", w, h, PLATE, rim(w, h, PLATE_RIM) + [
        words(0, 1, w, 10, (170, 176, 196), "regular centre", "Drag a piece onto the field")])


def arrow(x, y, w, h, c):
    """A triangle pointing right, in columns one pixel wide."""
    parts = []
    for i in range(w):
        half = (h / 2.0) * (1.0 - float(i) / w)
        top = int(round(y + h / 2.0 - half))
        bottom = int(round(y + h / 2.0 + half))
        if bottom > top:
            parts.append(fill(x + i, top, 1, bottom - top, c))
    return parts


BUTTON_PIXELS = 32
BUTTONS = {
    # background, icon colour, icon, word
    "Pause": ((38, 204, 51), INK, "pause", "Pause"),
    "Play": ((230, 38, 25), PAPER, "play", "Play"),
    "Fast": ((235, 235, 235), INK, "fast", "Fast"),
    "Next": ((26, 217, 230), INK, "next", "Wave"),
    "Menu": ((255, 140, 26), INK, "menu", "Menu"),
}


def button_picture(name):
    if any(p[0] == "Button" + name for p in PICTURES):
        return "Play.Material.PicButton" + name
    background, ink, icon, label = BUTTONS[name]
    w = h = BUTTON_PIXELS
    dark = tuple(int(c * 0.6) for c in background)
    parts = rim(w, h, dark, 2)
    if icon == "pause":
        parts += [fill(11, 5, 4, 12, ink), fill(18, 5, 4, 12, ink)]
    elif icon == "play":
        parts += arrow(11, 5, 11, 12, ink)
    elif icon == "fast":
        parts += arrow(7, 5, 9, 12, ink) + arrow(16, 5, 9, 12, ink)
    elif icon == "next":
        parts += arrow(8, 5, 10, 12, ink) + [fill(19, 5, 3, 12, ink), words(21, 2, 10, 8, ink, "bold", "+")]
    elif icon == "menu":
        parts += [fill(9, 5, 14, 2, ink), fill(9, 10, 14, 2, ink), fill(9, 15, 14, 2, ink)]
    parts.append(words(1, 19, w - 2, 8, ink, "bold centre", label))
    return picture("Button" + name, w, h, background, parts)


ITEM_PIXELS = 48
# Per palette item: the name the player reads, the rim's colour and how its
# picture is drawn (after the board object it builds).
ITEM_LOOKS = [("Block", (150, 150, 160), "block"), ("Stone", (190, 110, 70), "stone"),
              ("Pin", (230, 50, 40), 11), ("Flare", (250, 200, 40), 16), ("Frost", (120, 200, 255), 21),
              ("Orb", (220, 60, 220), 26)]


def colour_of(name):
    return tuple(int(round(c * 255)) for c in COLOURS[name][:3])


def palette_picture(i):
    from_kind = PALETTE[i][1]
    label, rim_colour, look = ITEM_LOOKS[i]
    w = h = ITEM_PIXELS
    parts = rim(w, h, rim_colour, 2)
    parts.append(words(2, 1, w - 4, 9, PAPER, "bold centre", label))
    # The piece in the middle, 20 pixels across.
    cx, cy = 24, 24
    if look == "block":
        parts += block_parts(cx - 9, cy - 11, 18, 22, BLOCK_LOOKS[3])
    elif look == "stone":
        parts += block_parts(cx - 9, cy - 11, 18, 22, BLOCK_LOOKS[5])
    else:
        body, turret, body_mesh = BOARD_LOOKS[look]
        # Outlined in the rim's colour, so that a dark body shows.
        if body_mesh == SPHERE:
            parts.append(shape(cx - 12, cy - 12, 24, 24, "disc", rim_colour))
            parts.append(shape(cx - 11, cy - 11, 22, 22, "disc", colour_of(body)))
        else:
            parts.append(fill(cx - 9, cy - 9, 18, 18, rim_colour))
            parts.append(fill(cx - 8, cy - 8, 16, 16, colour_of(body)))
        parts.append(fill(cx, cy - 2, 12, 5, colour_of(turret)))
    price = {3: 100, 5: 400, 11: 100, 16: 400, 21: 1000, 26: 400}[PALETTE_CODES[i]]
    parts.append(words(2, 36, w - 4, 9, GOLD, "bold centre", "$%d" % price))
    return picture("Item%d" % i, w, h, (36, 40, 54), parts)


# The item codes the palette's items build, in the order of its names.
PALETTE_CODES = [3, 5, 11, 16, 21, 26]

# The two blocks: face, edge and the pattern of their picture.
BLOCK_LOOKS = {3: ((176, 168, 150), (110, 104, 92), "bevel"), 5: ((180, 96, 64), (90, 50, 36), "bricks")}


def block_parts(x, y, w, h, look):
    face, edge, pattern = look
    parts = [fill(x, y, w, h, edge)]
    if pattern == "bevel":
        b = max(2, min(w, h) // 6)
        parts.append(fill(x + b, y + b, w - 2 * b, h - 2 * b, face))
        parts.append(fill(x + 2 * b, y + 2 * b, w - 4 * b, h - 4 * b, tuple(min(255, c + 25) for c in face)))
    else:
        rows = 4
        course = h // rows
        brick = max(4, w // 2)
        for r in range(rows):
            top = y + (h - rows * course) // 2 + r * course + 1
            shift = 0 if r % 2 == 0 else brick // 2
            left = x - brick + shift
            while left < x + w:
                l, right = max(x + 1, left + 1), min(x + w - 1, left + brick)
                if right > l:
                    parts.append(fill(l, top, right - l, course - 1, face))
                left += brick
    return parts


PROMPT_PIXELS = (144, 48)
PROMPT_POSITION = (0, 0, 1)
# The backdrop's click box lies this many pixels inside the prompt's edges,
# so that a tap it hears is one the prompt takes.
PROMPT_CLICK_INSET = 2


def prompt_picture():
    w, h = PROMPT_PIXELS
    parts = rim(w, h, (240, 240, 240), 3)
    parts.append(words(4, 6, w - 8, 17, PAPER, "bold centre", "Tap to start"))
    parts.append(words(4, 28, w - 8, 10, (220, 245, 220), "regular centre", "then build along the road"))
    return picture("Prompt", w, h, (40, 160, 60), parts)


def board_prefab(k):
    body, turret, body_mesh = BOARD_LOOKS[k]
    n = "Play.Board%d" % k
    stage = 0 if k in (11, 16, 21, 26) else (1 if k in (12, 14, 17, 19, 22, 24, 27) else 2)
    size = 1.0 + 0.1 * stage
    fields = [("muzzleFlashPrefab", "@Play.MuzzleFlash")]
    if k not in LAST_STAGES:
        fields.append(("firstUpgradePrefab", "@Play.Board%d" % (k + 1)))
        if k in TWO_OFFERS:
            fields.append(("secondUpgradePrefab", "@Play.Board%d" % (k + 3)))
    children = [n + "Body", n + "Rotating", n + "Muzzle", n + "RangeArea", n + "Highlight", n + "PriceTag", n + "BeamGlow",
                n + "Plate"]
    game_object(n, "Board%d" % k, [script("Script", "PlacedUnit", fields)], children=children)
    game_object(n + "Body", "Body", mesh(body_mesh, "Play.Material." + body), father=n + ".Transform",
                scale=(size, size, 0.3))
    beams = k in (14, 15)
    game_object(n + "Rotating", "Rotating", [], father=n + ".Transform",
                children=[n + "Barrel"] + ([n + "Beams"] if beams else []))
    game_object(n + "Barrel", "Barrel", mesh(CUBE, "Play.Material." + turret), father=n + "Rotating.Transform",
                position=(0.45, 0, -0.2), scale=(0.9, 0.3 + 0.06 * stage, 0.2))
    if beams:
        # The beam the targeting shows while enemies wait in the range.
        game_object(n + "Beams", "Beams", [], father=n + "Rotating.Transform", children=[n + "Holder1", n + "Holder2"])
        for i, (holder, glow) in enumerate((("FirstBeamHolder", "FirstBeamGlowRenderer"),
                                            ("SecondBeamHolder", "SecondBeamGlowRender"))):
            h = n + "Holder%d" % (i + 1)
            game_object(h, holder, [], father=n + "Beams.Transform", position=(0, 0.15 - 0.3 * i, -0.25),
                        children=[h + "Glow"])
            game_object(h + "Glow", glow, mesh(CUBE, "Play.Material.Pink", enabled=False), father=h + ".Transform",
                        position=(1.6, 0, 0), scale=(3.2, 0.08, 0.05))
    # The muzzle at the wave units' depth, so that shots meet their boxes.
    game_object(n + "Muzzle", "Muzzle", [], father=n + ".Transform", position=(0, 0, 0.2))
    markers(n, ("RangeArea", "Highlight", "PriceTag", "BeamGlow"))
    game_object(n + "Range", "Range", mesh(SPHERE, "Play.Material.Range", enabled=False) + [
        (135, "SphereCollider", "Sphere", [("m_Enabled", "true"), ("m_IsTrigger", "true"), ("m_Radius", RANGE_RADIUS[k])]),
        script("Targeting", "UnitTargeting", [("unitObject", "@" + n)])],
        father=n + "Plate.Transform", position=(0, 0, 0.2))
    # The touch plate carries the range it shows and the panels' buttons; a
    # last stage's offer button is never shown.
    buttons = [n + "Range", n + "Sell", n + "Offer"]
    # The unit's touch answers hits on an object with an enabled renderer
    # only; the plate's renderer has no mesh, so it draws nothing.
    game_object(n + "Plate", "Plate", [(65, "BoxCollider", "Box", [("m_Enabled", "true"), ("m_Size", "(1.2, 1.2, 1)")]),
                                       (23, "MeshRenderer", "Renderer", [("m_Enabled", "true"),
                                                                         ("m_Materials", "[@Play.Material.Range]")]),
                                       script("Touch", "UnitTouch", [("affordableMaterial", "@Play.Material.Green"),
                                                                     ("unaffordableMaterial", "@Play.Material.Red")])],
                father=n + ".Transform", children=buttons)
    # Both are shown turned half round with the unit: their pictures are
    # drawn turned so that they stand upright on the board.
    game_object(n + "Sell", "PanelOpenButton", mesh(CUBE, small_button("Sell"), enabled=False) + [
        box(), script("Script", "PanelOpenButton", [("panelPrefab", "@Play.SalePanel"), ("panelMode", "3")])],
        father=n + "Plate.Transform", position=(0, 1.2, -0.6), scale=(SMALL_BUTTON, SMALL_BUTTON, 0.6))
    game_object(n + "Offer", "UpgradeOfferButton1", mesh(CUBE, small_button("Upgrade"), enabled=False) + [
        box(), script("Script", "PanelOpenButton", [("panelPrefab", "@Play.Panel"),
                                                    ("panelMode", "2" if k in TWO_OFFERS else "1")])],
        father=n + "Plate.Transform", position=(0, -1.2, -0.6), scale=(SMALL_BUTTON, SMALL_BUTTON, 0.6))


# The two buttons a touched unit shows: sell ("$") above and upgrade ("+")
# below, 11 pixels across.
SMALL_BUTTON = 0.93
SMALL_BUTTONS = {"Sell": ((255, 140, 26), "$"), "Upgrade": ((217, 51, 217), "+")}


def small_button(name):
    if any(p[0] == "Small" + name for p in PICTURES):
        return "Play.Material.PicSmall" + name
    background, sign = SMALL_BUTTONS[name]
    return picture("Small" + name, 11, 11, background, rim(11, 11, PAPER) + [words(0, -1, 11, 10, PAPER, "bold centre", sign)],
                   turned=True)


# The palette's markers: the footprint over the whole cell (tinted as the
# preview may or may not stand there), two more and the optional fourth.
CELL = (1.335, 1.727)


def markers(n, names):
    for marker in names:
        if marker == "RangeArea":
            game_object(n + marker, marker, mesh(CUBE, "Play.Material.Range"), father=n + ".Transform",
                        position=(0, 0, -0.3), scale=(CELL[0], CELL[1], 0.05))
            continue
        x, y, colour = {"Highlight": (0, 0.6, "White"), "PriceTag": (0.45, 0.6, "Gold"), "BeamGlow": (0, -0.6, "Sky")}[marker]
        game_object(n + marker, marker, mesh(CUBE, "Play.Material." + colour), father=n + ".Transform",
                    position=(x, y, -0.3), scale=(0.22, 0.22, 0.1))


# Kinds 3 and 5 are blocks a maze is built from: they neither aim nor
# shoot, so they have no turret, range or touch plate; a picture of stone
# or bricks fills most of their cell.
BLOCK_PIXELS = (15, 19)


def block_prefab(k):
    n = "Play.Board%d" % k
    game_object(n, "Board%d" % k, [script("Script", "PlacedUnit")],
                children=[n + "Body", n + "RangeArea", n + "Highlight", n + "PriceTag"])
    w, h = BLOCK_PIXELS
    look = picture("Block%d" % k, w, h, BLOCK_LOOKS[k][1], block_parts(0, 0, w, h, BLOCK_LOOKS[k]))
    game_object(n + "Body", "Body", mesh(CUBE, look), father=n + ".Transform", scale=(units(w), units(h), 0.3))
    markers(n, ("RangeArea", "Highlight", "PriceTag"))


def walker(k):
    n = "Play.Walker%d" % k
    game_object(n, "Walker%d" % k, [
        script("Script", "WaveUnit", [("rewardTextPrefab", "@Play.RewardText")]),
        (65, "BoxCollider", "Box", [("m_Enabled", "true"), ("m_Size", "(1, 1, 1)")]),
        (54, "Rigidbody", "Body", [("m_IsKinematic", "true"), ("m_UseGravity", "false")]),
    ], tag=ENEMY_TAG, children=[n + "Sprite", n + "HealthBar"])
    game_object(n + "Sprite", "Sprite", [], father=n + ".Transform")
    game_object(n + "HealthBar", "HealthBar", mesh(CUBE, "Play.Material.Green"), father=n + ".Transform",
                position=(0, 1.1, -0.1), scale=(1, 0.14, 0.05))


def shot(k):
    n = "Play.Shot%d" % k
    shown = SHOT_NAMES.get(k, "Shot%d" % k)
    # Shots are light colours, apart from the units' reds.
    colour = ["White", "Yellow", "Cyan", "Sky", "Lime", "Silver"][SHOT_KINDS.index(k) % 6]
    big = k in (19, 20, 23, 25, 15)
    s = 0.5 if big else 0.3
    game_object(n, shown, mesh(SPHERE if big else CUBE, "Play.Material." + colour) + [
        box(trigger=True, size=(1, 1, 1)), script("Script", "Projectile")], tag=SHOT_TAG, scale=(s, s, s))


# The unit panel and the pause overlay are cloned at fixed poses turned
# (50, 0, 180) (PanelOpenButton, PauseButton). That turn is its own inverse,
# so a content child turned the same way lies square to the world: it faces
# the play camera and its texts and buttons sit where they are laid out.
FACING_TURN = (50.0, 0.0, 180.0)
PANEL_POSE = (0.2317162, -3.71758, -6.082234)
OVERLAY_POSE = (0.0, -6.0, -5.0)


def quaternion_of_euler(x, y, z):
    """The engine's Euler order: z first, then x, then y."""
    hx, hy, hz = (math.radians(a) / 2 for a in (x, y, z))
    qx = (math.sin(hx), 0.0, 0.0, math.cos(hx))
    qy = (0.0, math.sin(hy), 0.0, math.cos(hy))
    qz = (0.0, 0.0, math.sin(hz), math.cos(hz))
    return quaternion_product(quaternion_product(qy, qx), qz)


def quaternion_product(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return (aw * bx + ax * bw + ay * bz - az * by, aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw, aw * bw - ax * bx - ay * by - az * bz)


def rotate(q, v):
    p = quaternion_product(quaternion_product(q, (v[0], v[1], v[2], 0.0)), (-q[0], -q[1], -q[2], q[3]))
    return p[:3]


def facing_child(pose, world):
    """The local position and rotation of a child of a clone at pose (turned
    FACING_TURN) that stands at the world point, square to the world."""
    turn = quaternion_of_euler(*FACING_TURN)
    inverse = (-turn[0], -turn[1], -turn[2], turn[3])
    local = rotate(inverse, tuple(w - p for w, p in zip(world, pose)))
    return local, inverse


# The panel over the board's middle, just in front of the objects: its texts
# (screen texts, placed by viewport coordinates) in two columns above the
# two buy buttons, the left column the first offer.
PANEL_CENTRE = (0.0, 0.0, -6.0)
PANEL_COLUMNS = {"Lf": -6.0, "Rt": 6.0}


def viewport_x(world_x):
    camera_x, half_height, aspect = 6.89, 13.5, 480.0 / 320.0
    return 0.5 + (world_x - camera_x) / (2 * half_height * aspect)


PANEL_PIXELS = (284, 140)
BUY_PIXELS = (60, 24)


def panel(n, shown_name, plate_title, button_word, button_colour):
    parts = ["NameLf", "NameRt", "CostsLf", "CostsRt", "HitsLf", "HitsRt", "ShotsLf", "ShotsRt"]
    game_object(n, shown_name, [script("Script", "UnitPanel")], children=[n + "Root"])
    kids = [n + "Plate"] + [n + p for p in parts] + [n + "BuyBtLf", n + "BuyBtRt", n + "NoFundsLf", n + "NoFundsRt"]
    local, turn = facing_child(PANEL_POSE, PANEL_CENTRE)
    game_object(n + "Root", "UpgradePanelContent", [], father=n + ".Transform", children=kids, position=local,
                rotation=turn)
    w, h = PANEL_PIXELS
    plate = picture(shown_name + "Plate", w, h, (20, 26, 77), rim(w, h, (120, 140, 220), 2) + [
        words(0, 3, w, 10, (170, 185, 240), "bold centre", plate_title)])
    game_object(n + "Plate", "PanelPlate", mesh(CUBE, plate), father=n + "Root.Transform",
                position=(0, 0, 0.3), scale=(units(w), units(h), 0.1))
    # The part names are those the panel script finds below its root.
    for i, p in enumerate(parts):
        x = viewport_x(PANEL_COLUMNS[p[-2:]] + PANEL_CENTRE[0]) - PANEL_CENTRE[0]
        y = 0.641 - 0.0565 * (i // 2) - PANEL_CENTRE[1]
        game_object(n + p, p, [(132, "GUIText", "Text", [("m_Enabled", "true"), ("m_Text", '""'), ("m_Anchor", "4"),
                                                               ("m_Material", "@Play.Material.PanelText")])],
                    father=n + "Root.Transform", position=(x, y, 0))
    bw, bh = BUY_PIXELS
    dark = tuple(int(c * 0.55) for c in button_colour)
    buy = picture(shown_name + "Buy", bw, bh, button_colour, rim(bw, bh, dark, 2) + [
        words(0, 4, bw, 13, INK, "bold centre", button_word)])
    no_funds = picture("NoFunds", 44, 14, (200, 30, 30), [words(0, 1, 44, 9, PAPER, "bold centre", "Too dear")]) \
        if not any(p[0] == "NoFunds" for p in PICTURES) else "Play.Material.PicNoFunds"
    for side, x in PANEL_COLUMNS.items():
        game_object(n + "BuyBt" + side, "BuyBt" + side, mesh(CUBE, buy) + [box()],
                    father=n + "Root.Transform", position=(x, -3.0, 0), scale=(units(bw), units(bh), 0.2))
        # Shown by the panel while an offer cannot be paid for.
        game_object(n + "NoFunds" + side, "NoFunds" + side, mesh(CUBE, no_funds, enabled=False),
                    father=n + "Root.Transform", position=(x, -4.75, -0.1), scale=(units(44), units(14), 0.2))


# The pause menu: its title over three buttons.
OVERLAY_PIXELS = (190, 104)
OVERLAY_BUTTON = (54, 26)
OVERLAY_BUTTONS = (("Resume", "ResumeButton", -5.0, (38, 204, 51), "Resume"),
                   ("Close", "OverlayCloseButton", 0.0, (150, 150, 160), "Close"),
                   ("Menu", "MenuButton", 5.0, (255, 140, 26), "Menu"))


def overlay():
    n = "Play.PauseOverlay"
    game_object(n, "PauseOverlay", [], children=[n + "Face"])
    local, turn = facing_child(OVERLAY_POSE, (0.0, 0.0, -5.0))
    w, h = OVERLAY_PIXELS
    face = picture("PauseFace", w, h, (20, 26, 77), rim(w, h, (120, 140, 220), 2) + [
        words(0, 12, w, 18, PAPER, "bold centre", "Paused"),
        words(0, 38, w, 10, (170, 185, 240), "regular centre", "The field waits for you")])
    fw, fh = units(w), units(h)
    game_object(n + "Face", "PauseFace", mesh(CUBE, face), father=n + ".Transform", position=local,
                rotation=turn, scale=(fw, fh, 0.1), children=[n + part for part, _, _, _, _ in OVERLAY_BUTTONS])
    bw, bh = OVERLAY_BUTTON
    for part, cls, x, colour, word in OVERLAY_BUTTONS:
        dark = tuple(int(c * 0.55) for c in colour)
        look = picture("Pause" + part, bw, bh, colour, rim(bw, bh, dark, 2) + [words(0, 6, bw, 11, INK, "bold centre", word)])
        game_object(n + part, part + "Button", mesh(CUBE, look) + [box(), script("Script", cls)],
                    father=n + "Face.Transform", position=(x / fw, -2.0 / fh, -0.5), scale=(units(bw) / fw, units(bh) / fh, 1))


def assets():
    emit("# ---------------------------------------------------------------- scripts")
    emit()
    classes = ["SavedProgress", "PersistentSettings", "ClickSound", "GameController", "EffectPool", "ProjectilePool",
               "WaveSpawner", "BoardPrefabs", "TrackingQuadBatch", "BuildPaletteItem", "PriceOverlay", "PauseToggle",
               "SpeedToggle", "NextWaveButton", "PauseButton", "LevelStartPrompt", "PlacedUnit", "UnitTargeting",
               "UnitTouch", "PanelOpenButton", "WaveUnit", "Projectile", "UnitPanel", "ResumeButton",
               "OverlayCloseButton", "MenuButton", "RisingText", "InertTouchButton"]
    # The backdrop's click button tests its tap before the prompt, whose
    # start switches the backdrop off, in the same frame.
    early = {"InertTouchButton": -1}
    for c in classes + ["TimedDestruction"]:
        obj("MonoScript", '"%s"' % script_name(c), [("m_Name", '"%s"' % c), ("m_ClassName", '"%s"' % c), ("m_Namespace", '""'),
                                                    ("m_AssemblyName", '"%s"' % script_name(c).split(".", 1)[1].rsplit("..", 1)[0])] +
            ([("m_ExecutionOrder", str(early[c]))] if c in early else []))

    emit("# ---------------------------------------------------------------- clips")
    emit()
    # The tick dies away instead of stopping mid-wave; the alarm, a two-tone
    # call, runs longer than the two seconds the level lets it sound.
    for name, source in (("Tick", '("sine", 880, 0.08, 48000, 1, 0.5, "wav", 880, 0.06)'),
                         ("Alarm", '("tune", (660, 520, 660, 520, 660, 520, 660, 520, 660, 520, 660, 520), 0.25, 48000, 1, 0.5, "wav")'),
                         ("Click", '("click", 1000, 0.02, 48000, 1, 0.8, "wav")'),
                         ("Snap", '("sine", 1320, 0.04, 48000, 1, 0.4, "wav", 1320, 0.03)'),
                         ("Effect", '("sine", 523, 0.1, 48000, 1, 0.5, "wav")')):
        obj("AudioClip", "Play.Clip." + name, [("m_Name", '"Play%s"' % name), ("m_3D", "false"), ("source", source)])

    emit("# ---------------------------------------------------------------- shaders, fonts, materials")
    emit()
    for name in ("Flat", "Picture", "Sprite", "TextOnTop", "Shade"):
        obj("Shader", "Play.Shader." + name, [("m_Name", '"Play%s.shader"' % name), ("source", '"Shaders/Play%s.shader"' % name)])
    emit("# The countdown's larger bold face.")
    obj("Font", "Play.BoldFont", [("m_Name", '"PlayBold"'), ("m_Texture", "@Play.Texture.BoldFont"),
                                  ("m_DefaultMaterial", "@Play.Material.BoldFont")],
        extra=' face="/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf" size=40 characters="32-126"')
    obj("Texture2D", "Play.Texture.BoldFont", [("m_Name", '"PlayBold"'), ("source", '("font", @Play.BoldFont)')])
    obj("Material", "Play.Material.BoldFont", [("m_Name", '"PlayBold"'), ("m_Shader", "@Builtin.FontShader"),
                                               ("m_SavedProperties.m_TexEnvs", '[(("_MainTex"), (@Play.Texture.BoldFont, (1, 1), (0, 0)))]'),
                                               ("m_SavedProperties.m_Colors", '[(("_Color"), (1, 0.9, 0.3, 1))]')])
    for name, c in COLOURS.items():
        shader = "Shade" if name == "Shade" else "Flat"
        obj("Material", "Play.Material." + name, [("m_Name", '"Play%s"' % name), ("m_Shader", "@Play.Shader." + shader),
                                                  ("m_SavedProperties.m_Colors", '[(("_Color"), %s)]' % vec(*c))])
    obj("Material", "Play.Material.Reward", [("m_Name", '"PlayReward"'), ("m_Shader", "@Builtin.FontShader"),
                                             ("m_SavedProperties.m_TexEnvs", '[(("_MainTex"), (@Builtin.ArialTexture, (1, 1), (0, 0)))]'),
                                             ("m_SavedProperties.m_Colors", '[(("_Color"), (1, 0.85, 0.2, 1))]')])
    obj("Material", "Play.Material.PanelText", [("m_Name", '"PlayPanelText"'), ("m_Shader", "@Play.Shader.TextOnTop"),
                                                ("m_SavedProperties.m_TexEnvs", '[(("_MainTex"), (@Builtin.ArialTexture, (1, 1), (0, 0)))]'),
                                                ("m_SavedProperties.m_Colors", '[(("_Color"), (1, 1, 1, 1))]')])
    obj("Material", "Play.Material.Range", [("m_Name", '"PlayRange"'), ("m_Shader", "@Play.Shader.Shade"),
                                            ("m_SavedProperties.m_Colors", '[(("_Color"), (1, 1, 1, 0.25))]')])

    emit("# ---------------------------------------------------------------- level looks")
    emit("# Each ground is drawn from the level's layout (walls, floor, entry, exit),")
    emit("# a cell 8 pixels: 160 x 120, which the device keeps in a 256 x 128")
    emit("# texture, so its materials scale it to the picture's share. Each overlay")
    emit("# of levels 1 to 8 is a clear picture with a rim in the level's colour.")
    emit()
    grounds = [((60, 70, 60, 255), (150, 170, 110, 255)), ((50, 60, 90, 255), (120, 150, 170, 255)),
               ((90, 70, 50, 255), (180, 160, 120, 255)), ((70, 50, 70, 255), (160, 130, 150, 255)),
               ((60, 80, 60, 255), (110, 160, 100, 255)), ((80, 80, 80, 255), (160, 160, 150, 255)),
               ((40, 50, 40, 255), (100, 130, 90, 255)), ((50, 70, 100, 255), (190, 180, 140, 255)),
               ((60, 60, 60, 255), (130, 170, 100, 255))]
    rims = [(200, 60, 60, 255), (60, 120, 220, 255), (220, 160, 40, 255), (170, 70, 200, 255), (60, 200, 120, 255),
            (200, 200, 200, 255), (90, 160, 60, 255), (60, 200, 220, 255)]
    for level in range(1, 10):
        wall, floor = grounds[level - 1]
        obj("Texture2D", "Play.Texture.Ground%d" % level, [
            ("m_Name", '"PlayGround%d"' % level),
            ("source", '("layout", "Levels/Layouts.txt", %d, 8, %s, %s, (240, 220, 60, 255), (230, 60, 50, 255))'
             % (level, vec(*wall), vec(*floor))),
            ("m_TextureFormat", "4"), ("m_MipMap", "false"), ("m_TextureSettings.m_FilterMode", "0")])
        obj("Material", "Play.Material.Ground%d" % level, [
            ("m_Name", '"PlayGround%d"' % level), ("m_Shader", "@Play.Shader.Picture"),
            ("m_SavedProperties.m_TexEnvs", '[(("_MainTex"), (@Play.Texture.Ground%d, (0.625, 0.9375), (0, 0)))]' % level)])
        if level <= 8:
            obj("Texture2D", "Play.Texture.Overlay%d" % level, [
                ("m_Name", '"PlayOverlay%d"' % level),
                ("source", '("frame", 256, 128, 3, (0, 0, 0, 0), %s)' % vec(*rims[level - 1])),
                ("m_TextureFormat", "4"), ("m_MipMap", "false"), ("m_TextureSettings.m_FilterMode", "0")])
            obj("Material", "Play.Material.Overlay%d" % level, [
                ("m_Name", '"PlayOverlay%d"' % level), ("m_Shader", "@Play.Shader.Picture"),
                ("m_SavedProperties.m_TexEnvs", '[(("_MainTex"), (@Play.Texture.Overlay%d, (1, 1), (0, 0)))]' % level)])

    emit("# ---------------------------------------------------------------- sheets")
    emit("# The ground units' sheets: a row per type (the sheet's top row at v 0.75),")
    emit("# a column per walking direction (right, down, left, up), turned a")
    emit("# quarter further each frame. The air units' sheet: 2 x 2 large frames,")
    emit("# type 9 at the bottom left, types 10 and 11 at the top right. The")
    emit("# board batch's sheet is plain. The effect sheet: 5 x 20 cells of bursts")
    emit("# of 25, 15, 25 and 30 frames and a small one of 5, each frame larger or")
    emit("# of another colour than the one before, the last one empty.")
    emit()
    sheets = {}
    for name, rows in UNIT_SHEETS:
        runs = ", ".join('("%s", 4, "turn", %s, %s)' % (shape, vec(*a), vec(*b)) for _, shape, a, b in rows)
        sheets[name] = '("sheet", 128, 128, 4, 4, (0, 0, 0, 0), %s)' % runs
    sheets["UnitQuadsAir"] = ('("sheet", 128, 128, 2, 2, (0, 0, 0, 0), ("disc", 1, "none", (0, 0, 0, 0), (0, 0, 0, 0)), '
                              '("triangle", 1, "none", (120, 230, 255, 255), (120, 230, 255, 255)), '
                              '("triangle", 1, "none", (250, 250, 120, 255), (250, 250, 120, 255)))')
    sheets["BoardQuads"] = '("sheet", 64, 64, 2, 2, (0, 0, 0, 0), ("disc", 4, "none", (255, 255, 255, 255), (255, 255, 255, 255)))'
    # Effects in whites, blues and greens, apart from the units' reds, each
    # fading as it grows; an effect's last frame is empty, so that a used
    # effect left where it last played shows nothing.
    empty = '("disc", 1, "none", (0, 0, 0, 0), (0, 0, 0, 0))'
    effect_runs = [("disc", 25, "grow", (255, 255, 255, 255), (150, 200, 255, 110)),
                   ("ring", 15, "grow", (160, 255, 255, 255), (110, 160, 255, 110)),
                   ("disc", 25, "grow", (230, 255, 170, 255), (150, 230, 160, 110)),
                   ("square", 30, "turn", (255, 255, 255, 255), (170, 170, 200, 110)),
                   ("disc", 5, "grow", (210, 180, 255, 255), (140, 150, 255, 110))]
    sheets["EffectQuads"] = '("sheet", 160, 640, 5, 20, (0, 0, 0, 0), %s)' % ", ".join(
        '("%s", %d, "%s", %s, %s), %s' % (shape_name, frames - 1, variation, rgba(first), rgba(last), empty)
        for shape_name, frames, variation, first, last in effect_runs)
    for name, source in sheets.items():
        obj("Texture2D", "Play.Texture." + name, [("m_Name", '"Play%s"' % name), ("source", source), ("m_TextureFormat", "4"),
                                                  ("m_MipMap", "false"), ("m_TextureSettings.m_FilterMode", "0")])
        # The effect sheet (160 x 640) lies in a 256 x 1024 texture.
        scale = "(0.625, 0.625)" if name == "EffectQuads" else "(1, 1)"
        obj("Material", "Play.Material." + name, [
            ("m_Name", '"Play%s"' % name), ("m_Shader", "@Play.Shader.Sprite"),
            ("m_SavedProperties.m_TexEnvs", '[(("_MainTex"), (@Play.Texture.%s, %s, (0, 0)))]' % (name, scale))])

    emit("# ---------------------------------------------------------------- prefabs")
    emit("# The grid line, the effect pool's empty effect and the muzzle flash.")
    emit()
    game_object("Play.GridLine", "GridLine", [(120, "LineRenderer", "Line", [("m_Enabled", "true"),
                                                                             ("m_Materials", "[@Play.Material.Grey]")])])
    game_object("Play.Effect", "Effect", [], position=(0, 1000, 0))
    game_object("Play.MuzzleFlash", "MuzzleFlash", mesh(SPHERE, "Play.Material.Yellow") + [
        script("Timer", "TimedDestruction", [("delay", "0.08")])], position=(0, 1000, 0), scale=(0.5, 0.5, 0.5))
    emit("# The bounty a kill earns, rising from where the unit fell, in gold.")
    emit()
    game_object("Play.RewardText", "RewardText", [
        (23, "MeshRenderer", "Renderer", [("m_Enabled", "true"), ("m_Materials", "[@Play.Material.Reward]")]),
        (102, "TextMesh", "Text", [("m_Text", '""'), ("m_Anchor", "4")]),
        script("Script", "RisingText")], position=(0, 1000, 0))
    emit("# Board objects, kinds 11 to 28: a body, the turret with its barrel, the")
    emit("# muzzle, the palette's four markers, the range (a sphere trigger of")
    emit("# radius 3.2 with its targeting, drawn while shown) and the touch plate")
    emit("# with the sale and upgrade panels' buttons.")
    emit()
    for k in (3, 5):
        block_prefab(k)
    for k in range(11, 29):
        board_prefab(k)
    emit("# Wave units, types 1 to 15: a box and a kinematic body for the triggers,")
    emit("# the enemy tag, the sprite the batch's quad follows and a health bar.")
    emit()
    for k in range(1, 16):
        walker(k)
    emit("# Projectiles of the 22 kinds, triggers with the shot tag.")
    emit()
    for k in SHOT_KINDS:
        shot(k)
    emit("# The unit panel and the pause overlay.")
    emit()
    panel("Play.Panel", "UnitPanel", "Upgrade", "Buy", (255, 230, 26))
    panel("Play.SalePanel", "UnitSalePanel", "Sell", "Sell", (255, 140, 26))
    overlay()
    emit("# ---------------------------------------------------------------- pictures")
    emit("# Of the buttons, the palette's items, the plates and the prompt.")
    emit()
    emit_pictures()


if __name__ == "__main__":
    import sys
    sys.stdout.buffer.write(main().encode("utf-8"))
