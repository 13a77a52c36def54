#!/usr/bin/env python3
"""Tests of scripts/check-comments.py on small trees written for each case."""
import importlib.util
import os
import shutil
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, os.pardir, os.pardir))
spec = importlib.util.spec_from_file_location("check_comments", os.path.join(ROOT, "scripts", "check-comments.py"))
check_comments = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_comments)


class CheckCommentsTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        self.exceptions = os.path.join(self.root, "scripts", "comment-exceptions.txt")

    def tearDown(self):
        shutil.rmtree(self.root)

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as out:
            out.write(text)

    def problems(self):
        return check_comments.check(self.root, self.exceptions)

    def test_which_comments_are_only_a_number(self):
        cases = [
            ("    // 4.\n", True),
            ("// 6, 7.\n", True),
            ("    // 3-5.\n", True),
            ("    // 11, 12\n", True),
            ("    // 2a.\n", True),
            ("    // 4. Flush the batch.\n", False),
            ("    int dim; // 1-4\n", False),
            ("    // The 4-byte arrays first.\n", False),
            ("    x = 4; // 4.\n", False),
            ("#define STEP 1 // 1\n", False),
        ]
        for line, flagged in cases:
            with self.subTest(line=line):
                self.write("Runtime/Area/File.cpp", "void f()\n{\n" + line + "}\n")
                self.assertEqual(flagged, bool(self.problems()), line)

    def test_a_problem_names_the_file_and_the_line(self):
        self.write("Runtime/Area/File.cpp", "void f()\n{\n    // 1.\n    g();\n}\n")
        self.assertEqual(["Runtime/Area/File.cpp:3: a comment that is only a number: say what the step does"],
                         self.problems())

    def test_folders_outside_the_sources_are_not_read(self):
        self.write("Tests/Area/FileTests.cpp", "// 1.\n")
        self.write("build/Generated.cpp", "// 1.\n")
        self.assertEqual([], self.problems())

    def test_the_exception_list_only_shrinks(self):
        self.write("Runtime/Area/File.cpp", "// 1.\n// 2.\n")
        cases = [("Runtime/Area/File.cpp: 2\n", 0), ("Runtime/Area/File.cpp: 1\n", 2),
                 ("Runtime/Area/File.cpp: 3\n", 1), ("Runtime/Gone.cpp: 1\n", 3)]
        for listed, problem_count in cases:
            with self.subTest(listed=listed):
                self.write("scripts/comment-exceptions.txt", "# why\n" + listed)
                self.assertEqual(problem_count, len(self.problems()))

    def test_a_malformed_exception_line_is_refused(self):
        self.write("scripts/comment-exceptions.txt", "Runtime/Area/File.cpp three\n")
        with self.assertRaises(check_comments.CommentError):
            self.problems()


if __name__ == "__main__":
    unittest.main()
