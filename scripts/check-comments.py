#!/usr/bin/env python3
"""Finds comments that are only a number ("// 4.", "// 6, 7.", "// 3-5.").

Such a comment tells a reader nothing: a function names its steps by what
they do, or says once, at its top, what the steps are. Files that still have
some are listed in scripts/comment-exceptions.txt, one line each, "path:
count"; a file may not have more than its count, and a count that is higher
than what the file has fails as well, so the list only shrinks.

    check-comments.py [--root DIR] [--exceptions FILE]
"""
import argparse
import os
import re
import sys

CHECKED_TOPS = ("Classes", "PlatformDependent", "Runtime", "Platform", "Tools", "External", "Fuzz", "Benchmarks")
SOURCE_SUFFIXES = (".h", ".hpp", ".inl", ".c", ".cc", ".cpp", ".mm")

# A line that is only a comment of numbers and the punctuation joining them.
# A number after code ("int dim; // 1-4") gives a field's range and is kept.
NUMBER_ONLY = re.compile(r"^\s*//\s*\d+[a-z]?(?:\s*[.,:)\-]\s*(?:\d+[a-z]?)?)*\s*$")
EXCEPTION_LINE = re.compile(r"^(?P<path>\S+):\s*(?P<count>\d+)\s*$")


class CommentError(Exception):
    pass


def number_only_lines(path):
    """The line numbers of `path` whose comment is only a number."""
    found = []
    with open(path, encoding="utf-8", errors="replace") as text:
        for number, line in enumerate(text, 1):
            if NUMBER_ONLY.match(line):
                found.append(number)
    return found


def read_exceptions(exceptions_file):
    exceptions = {}
    if not os.path.exists(exceptions_file):
        return exceptions
    with open(exceptions_file, encoding="utf-8") as text:
        for number, line in enumerate(text, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            match = EXCEPTION_LINE.match(line)
            if match is None:
                raise CommentError('%s:%d: expected "path: count"' % (exceptions_file, number))
            exceptions[match.group("path")] = int(match.group("count"))
    return exceptions


def source_files(root):
    for top in CHECKED_TOPS:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def check(root, exceptions_file):
    """The problems, one printable line each."""
    exceptions = read_exceptions(exceptions_file)
    problems = []
    counts = {}
    for source in source_files(root):
        lines = number_only_lines(os.path.join(root, source))
        counts[source] = len(lines)
        allowed = exceptions.get(source, 0)
        if len(lines) > allowed:
            problems.extend("%s:%d: a comment that is only a number: say what the step does" % (source, line)
                            for line in lines)
    for source, allowed in sorted(exceptions.items()):
        if counts.get(source, 0) < allowed:
            problems.append("%s: %s allows %d number-only comments, the file has %d: lower the count"
                            % (exceptions_file, source, allowed, counts.get(source, 0)))
    return problems


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.normpath(os.path.join(os.path.dirname(__file__), os.pardir)))
    parser.add_argument("--exceptions", help="default: ROOT/scripts/comment-exceptions.txt")
    args = parser.parse_args(argv)
    exceptions_file = args.exceptions or os.path.join(args.root, "scripts", "comment-exceptions.txt")
    try:
        problems = check(args.root, exceptions_file)
    except CommentError as error:
        print(error, file=sys.stderr)
        return 2
    for problem in problems:
        print(problem)
    if problems:
        print("%d problem(s) with number-only comments" % len(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
