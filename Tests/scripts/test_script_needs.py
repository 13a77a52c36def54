#!/usr/bin/env python3
"""The scripts that need a tool the build and the tests do not install say,
in one line, which tool and which Debian package it is, when it is missing:
each is run on a search path that holds only the shells."""
import os
import shutil
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, os.pardir, os.pardir))


class ScriptNeedsTest(unittest.TestCase):
    def setUp(self):
        self.bin = tempfile.mkdtemp()
        for shell in ("bash", "sh"):
            os.symlink(shutil.which(shell), os.path.join(self.bin, shell))

    def tearDown(self):
        shutil.rmtree(self.bin)

    def test_each_script_names_its_missing_tool_and_package(self):
        cases = [
            ("bash", "ci-cost.sh", [], "ci-cost: needs git (Debian package git)"),
            ("sh", "profile-playthrough.sh", ["1"], "needs perf (Debian package linux-perf)"),
        ]
        for shell, script, arguments, line in cases:
            with self.subTest(script=script):
                path = os.path.join(ROOT, "scripts", script)
                run = subprocess.run([os.path.join(self.bin, shell), path] + arguments, env={"PATH": self.bin},
                                     cwd=self.bin, capture_output=True, text=True, timeout=60)
                self.assertEqual(1, run.returncode, run.stderr)
                self.assertEqual("", run.stdout)
                lines = run.stderr.splitlines()
                self.assertEqual(1, len(lines), run.stderr)
                self.assertTrue(lines[0].endswith(line), lines[0])


if __name__ == "__main__":
    unittest.main()
