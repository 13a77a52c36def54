#!/usr/bin/env python3
"""Tests of scripts/check-layers.py on small trees written for each case."""
import importlib.util
import io
import os
import shutil
import tempfile
import unittest
from contextlib import redirect_stderr, redirect_stdout

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, os.pardir, os.pardir))
spec = importlib.util.spec_from_file_location("check_layers", os.path.join(ROOT, "scripts", "check-layers.py"))
check_layers = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_layers)

ORDER = """# Layers

## The order

1. **Shell**: `Classes` — the top.
2. **Player**: `Runtime/Misc`; `Runtime/Camera` — two areas side by side.
3. **Files**: `Runtime/Serialize` — above the transfer functions.
4. **Transfers**: `Runtime/Serialize/TransferFunctions` + `Runtime/Serialize/CacheWrap` — a folder and one file.
5. **Core**: `Runtime/Utilities`

## Private folders

- `Runtime/Misc/Backend` — one backend.

## Libraries of one area

- `Runtime/Camera` `lib/` `libcore.h` — a library only the camera's sources see.

## Headers for source files only

- `Runtime/Utilities/System.h` — a whole system API.

## Adding an area

1. **Not a layer**: `Runtime/Nowhere` — lists outside the order are ignored.
"""

# The tree every case starts from: each include points down or stays in its area.
BASE_FILES = {
    "Classes/App.cpp": '#include "Classes/App.h"\n#include "Runtime/Misc/Player.h"\n#include <vector>\n',
    "Classes/App.h": "#pragma once\n",
    "Runtime/Misc/Player.h": '#pragma once\n#include "Runtime/Serialize/File.h"\n#include "gtest/gtest.h"\n',
    "Runtime/Misc/Player.cpp": '#include "Player.h"\n#include "Runtime/Utilities/Log.h"\n',
    "Runtime/Camera/Camera.h": '#pragma once\n#include "Runtime/Utilities/Log.h"\n',
    "Runtime/Serialize/File.h": '#pragma once\n#include "Runtime/Serialize/CacheWrap.h"\n',
    "Runtime/Serialize/CacheWrap.h": '#pragma once\n#include "Runtime/Serialize/TransferFunctions/Reader.h"\n',
    "Runtime/Serialize/CacheWrap.cpp": '#include "Runtime/Serialize/CacheWrap.h"\n',
    "Runtime/Serialize/TransferFunctions/Reader.h": '#pragma once\n#include "Runtime/Utilities/Log.h"\n',
    "Runtime/Utilities/Log.h": "#pragma once\n",
    "Runtime/Misc/Backend/Device.h": '#pragma once\n#include "Runtime/Misc/Backend/State.h"\n',
    "Runtime/Misc/Backend/State.h": '#pragma once\n#include "Runtime/Misc/Player.h"\n',
}

CASES = [
    # (name, extra files, exceptions file text, expected exit code, expected lines)
    ("clean tree", {}, None, 0, []),
    ("upward include",
     {"Runtime/Utilities/Log.cpp": '#include "Runtime/Utilities/Log.h"\n\n#include "Runtime/Misc/Player.h"\n'},
     None, 1,
     ["Runtime/Utilities/Log.cpp:3: includes Runtime/Misc/Player.h: Runtime/Utilities (layer 5, Core) "
      "may not include Runtime/Misc (layer 2, Player), above it"]),
    ("include beside, in the same layer",
     {"Runtime/Camera/Camera.cpp": '#include "Runtime/Misc/Player.h"\n'},
     None, 1,
     ["Runtime/Camera/Camera.cpp:1: includes Runtime/Misc/Player.h: Runtime/Camera (layer 2, Player) "
      "may not include Runtime/Misc (layer 2, Player), beside it"]),
    ("file joined to a lower area includes its own folder's area",
     {"Runtime/Serialize/CacheWrap.cpp": '#include "Runtime/Serialize/File.h"\n'},
     None, 1,
     ["Runtime/Serialize/CacheWrap.cpp:1: includes Runtime/Serialize/File.h: Runtime/Serialize/TransferFunctions "
      "(layer 4, Transfers) may not include Runtime/Serialize (layer 3, Files), above it"]),
    ("include relative to the including file",
     {"Runtime/Utilities/Up.h": '#pragma once\n#include "../Misc/Player.h"\n'},
     None, 1,
     ["Runtime/Utilities/Up.h:2: includes Runtime/Misc/Player.h: Runtime/Utilities (layer 5, Core) "
      "may not include Runtime/Misc (layer 2, Player), above it"]),
    ("private folder included from another area",
     {"Classes/Window.cpp": '#include "Runtime/Misc/Backend/Device.h"\n'},
     None, 1, ["Classes/Window.cpp:1: includes Runtime/Misc/Backend/Device.h: Runtime/Misc/Backend is private to its own files"]),
    ("private folder included from its own area outside the folder",
     {"Runtime/Misc/Factory.cpp": '#include "Runtime/Misc/Backend/Device.h"\n'},
     None, 1, ["Runtime/Misc/Factory.cpp:1: includes Runtime/Misc/Backend/Device.h: Runtime/Misc/Backend is private to its own files"]),
    ("source-only header included by a source file",
     {"Runtime/Utilities/System.h": "#pragma once\n", "Runtime/Misc/Player.cpp": '#include "Runtime/Utilities/System.h"\n'},
     None, 0, []),
    ("source-only header included by a header",
     {"Runtime/Utilities/System.h": "#pragma once\n", "Runtime/Camera/Camera.h": '#pragma once\n#include "Runtime/Utilities/System.h"\n'},
     None, 1, ["Runtime/Camera/Camera.h:2: includes Runtime/Utilities/System.h: only source files include it, headers name its types"]),
    ("library included by its area's source file",
     {"Runtime/Camera/Camera.cpp": '#include <lib/world.h>\n#include <libcore.h>\n'},
     None, 0, []),
    ("library included by its area's header and by another area",
     {"Runtime/Camera/Camera.h": '#pragma once\n#include <lib/world.h>\n',
      "Runtime/Misc/Player.cpp": '#include <libcore.h>\n#include <library.h>\n'},
     None, 1,
     ["Runtime/Camera/Camera.h:2: includes <lib/world.h>: only the source files of Runtime/Camera include that library",
      "Runtime/Misc/Player.cpp:1: includes <libcore.h>: only the source files of Runtime/Camera include that library"]),
    ("source outside every area",
     {"Runtime/Audio/Audio.cpp": '#include "Runtime/Utilities/Log.h"\n'},
     None, 1, ["Runtime/Audio/Audio.cpp: belongs to no area of Layers.md"]),
    ("listed exception",
     {"Runtime/Utilities/Log.cpp": '#include "Runtime/Misc/Player.h"\n'},
     "# comment\n\nRuntime/Utilities/Log.cpp -> Runtime/Misc/Player.h: until the hook exists\n", 0, []),
    ("exception that matches no include",
     {},
     "Runtime/Utilities/Log.cpp -> Runtime/Misc/Player.h: until the hook exists\n", 1,
     ["EXCEPTIONS:1: no such upward include any more: Runtime/Utilities/Log.cpp -> Runtime/Misc/Player.h"]),
]


class LayerCheckTests(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.root)

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as out:
            out.write(text)

    def run_check(self, *extra):
        out, err = io.StringIO(), io.StringIO()
        with redirect_stdout(out), redirect_stderr(err):
            code = check_layers.main(["--root", self.root, *extra])
        return code, out.getvalue().splitlines(), err.getvalue()

    def test_cases(self):
        for name, extra_files, exceptions, expected_code, expected_lines in CASES:
            with self.subTest(name):
                shutil.rmtree(self.root)
                os.makedirs(self.root)
                self.write("Layers.md", ORDER)
                for path, text in {**BASE_FILES, **extra_files}.items():
                    self.write(path, text)
                if exceptions is not None:
                    self.write("scripts/layer-exceptions.txt", exceptions)
                code, lines, _ = self.run_check()
                exceptions_path = os.path.join(self.root, "scripts", "layer-exceptions.txt")
                self.assertEqual([l.replace(exceptions_path, "EXCEPTIONS") for l in lines], expected_lines)
                self.assertEqual(code, expected_code)

    def test_malformed_files_stop_the_check(self):
        for name, layers, exceptions, expected in [
            ("no order", "# Layers\n", None, "no \"## The order\" list"),
            ("area twice", "## The order\n1. **A**: `Runtime/A`\n2. **B**: `Runtime/A`\n", None, "listed twice"),
            ("exception without reason", ORDER, "Runtime/A.cpp -> Runtime/B.h\n", "expected \"file -> included file: reason\""),
        ]:
            with self.subTest(name):
                self.write("Layers.md", layers)
                if exceptions:
                    self.write("scripts/layer-exceptions.txt", exceptions)
                code, _, error = self.run_check()
                self.assertEqual(code, 2)
                self.assertIn(expected, error)

    def test_build_reads_the_areas_in_order(self):
        self.write("Layers.md", ORDER)
        self.write("Runtime/Misc/Player.cpp", "")
        code, lines, _ = self.run_check("--cmake")
        self.assertEqual(code, 0)
        self.assertEqual(lines, ["1 Classes", "2 Runtime/Misc", "2 Runtime/Camera", "3 Runtime/Serialize",
                                 "4 Runtime/Serialize/TransferFunctions Runtime/Serialize/CacheWrap",
                                 "5 Runtime/Utilities"])
        # A folder the order does not name would go unbuilt: the build stops at once.
        self.write("Runtime/Audio/Audio.cpp", "")
        code, lines, error = self.run_check("--cmake")
        self.assertEqual(code, 2)
        self.assertEqual(lines, [])
        self.assertIn("sources of no area (give their folder its line): Runtime/Audio/Audio.cpp", error)

    def test_project_order_refuses_planted_includes(self):
        # The project's own Layers.md: the core may not reach the player,
        # nothing outside a device backend includes it, and no header brings
        # in the script runtime's whole API.
        for name, planted, included, expected in [
            ("core reaching the player", "Runtime/Utilities/Planted.cpp", "Runtime/Misc/Player.h",
             r"Runtime/Utilities \(layer \d+, Core services\) may not include Runtime/Misc \(layer \d+, The player\), above it$"),
            ("backend header above the device layer", "PlatformDependent/iPhonePlayer/Planted.cpp",
             "Runtime/GfxDevice/GLES20/GfxDeviceGLES20.h", r"Runtime/GfxDevice/GLES20 is private to its own files$"),
            ("script runtime's API in a header", "Runtime/Misc/Planted.h", "Runtime/Mono/MonoIncludes.h",
             r"only source files include it, headers name its types$"),
            ("physics library outside the kit", "Runtime/Dynamics/Planted.cpp", "<btBulletDynamicsCommon.h>",
             r"only the source files of Platform/Physics include that library$"),
            ("physics library in the kit's header", "Platform/Physics/Planted.h", "<LinearMath/btVector3.h>",
             r"only the source files of Platform/Physics include that library$"),
        ]:
            with self.subTest(name):
                shutil.rmtree(self.root)
                os.makedirs(self.root)
                shutil.copy(os.path.join(ROOT, "Layers.md"), os.path.join(self.root, "Layers.md"))
                if included.startswith("<"):
                    self.write(planted, "#include %s\n" % included)
                else:
                    self.write(included, "#pragma once\n")
                    self.write(planted, '#include "%s"\n' % included)
                code, lines, _ = self.run_check()
                self.assertEqual(code, 1)
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith("%s:1: includes %s: " % (planted, included)), lines[0])
                self.assertRegex(lines[0], expected)


if __name__ == "__main__":
    unittest.main()
