#!/usr/bin/env python3
"""Checks that includes point down the layer order written in Layers.md.

Layers.md (repository root, "The order") lists the layers from the top; each
layer holds one or more areas, each area one or more paths (a folder, or a
file without its extension). Every source file of the checked folders must
belong to an area, and each of its `#include "..."` lines must name a file of
its own area or of a lower layer. The folders of "Private folders" (the
graphics device backends) are included only by their own files, and the
headers of "Headers for source files only" (the script runtime's API) by no
header, and the libraries of "Libraries of one area" only by the source
files (not the headers) of their area. Includes
that have to point up for a while are listed in scripts/layer-exceptions.txt,
one line each with its reason.

    check-layers.py [--root DIR]        check, print each upward include
    check-layers.py --root DIR --cmake  print the areas for the build, one
                                        line each: layer, then its paths;
                                        fails on a source of no area
"""
import argparse
import os
import re
import sys

CHECKED_TOPS = ("Classes", "PlatformDependent", "Runtime", "Platform", "Tools", "External")
SOURCE_SUFFIXES = (".h", ".hpp", ".inl", ".c", ".cc", ".cpp", ".mm")

LAYER_LINE = re.compile(r"^\d+\.\s+\*\*(?P<name>[^*]+)\*\*:\s*(?P<areas>[^—]*)")
INCLUDE_LINE = re.compile(r'^\s*#\s*include\s*"(?P<path>[^"]+)"')
SYSTEM_INCLUDE_LINE = re.compile(r'^\s*#\s*include\s*<(?P<path>[^>]+)>')
EXCEPTION_LINE = re.compile(r"^(?P<source>\S+)\s*->\s*(?P<target>\S+)\s*:\s*(?P<reason>\S.*)$")


class LayerError(Exception):
    pass


class Area:
    def __init__(self, layer, layer_name, paths):
        self.layer = layer
        self.layer_name = layer_name
        self.paths = paths
        self.name = paths[0]

    def describe(self):
        return "%s (layer %d, %s)" % (self.name, self.layer, self.layer_name)


def read_list(layers_file, title):
    """The paths that start the items of one "## title" list of Layers.md."""
    paths = []
    in_list = False
    with open(layers_file, encoding="utf-8") as text:
        for line in text:
            if line.startswith("## "):
                in_list = line.strip() == "## " + title
            elif in_list and line.startswith("- "):
                paths.extend(path.rstrip("/") for path in re.findall(r"`([^`]+)`", line.split("—")[0]))
    return paths


def read_order(layers_file):
    """The areas of Layers.md, top layer first (layer 1)."""
    areas = []
    in_order = False
    with open(layers_file, encoding="utf-8") as text:
        for number, line in enumerate(text, 1):
            if line.startswith("## "):
                in_order = line.strip() == "## The order"
                continue
            match = LAYER_LINE.match(line) if in_order else None
            if not match:
                continue
            layer = 1 + (areas[-1].layer if areas else 0)
            for area_text in match.group("areas").split(";"):
                paths = re.findall(r"`([^`]+)`", area_text)
                if not paths:
                    raise LayerError("%s:%d: a layer without areas" % (layers_file, number))
                areas.append(Area(layer, match.group("name").strip(), [p.rstrip("/") for p in paths]))
    if not areas:
        raise LayerError("%s: no \"## The order\" list" % layers_file)
    seen = {}
    for area in areas:
        for path in area.paths:
            if path in seen:
                raise LayerError("%s: %s is listed twice" % (layers_file, path))
            seen[path] = area
    return areas


def area_of(path, areas):
    """The area of the longest path that holds the file, or None."""
    stem = os.path.splitext(path)[0]
    best, best_length = None, -1
    for area in areas:
        for area_path in area.paths:
            if (stem == area_path or path.startswith(area_path + "/")) and len(area_path) > best_length:
                best, best_length = area, len(area_path)
    return best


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
            if not match:
                raise LayerError("%s:%d: expected \"file -> included file: reason\"" % (exceptions_file, number))
            exceptions[(match.group("source"), match.group("target"))] = number
    return exceptions


def read_libraries(layers_file):
    """(area folder, [header prefixes]) per item of "## Libraries of one area"."""
    libraries = []
    in_list = False
    with open(layers_file, encoding="utf-8") as text:
        for line in text:
            if line.startswith("## "):
                in_list = line.strip() == "## Libraries of one area"
            elif in_list and line.startswith("- "):
                names = re.findall(r"`([^`]+)`", line.split("—")[0])
                if len(names) >= 2:
                    libraries.append((names[0].rstrip("/"), names[1:]))
    return libraries


def source_files(root):
    for top in CHECKED_TOPS:
        for folder, subfolders, files in os.walk(os.path.join(root, top)):
            subfolders.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def resolve_include(root, source, included):
    """The repository path an include names, or None for files outside the checked folders.
    As the compiler does, a file beside the including one comes first."""
    beside = os.path.normpath(os.path.join(os.path.dirname(source), included)).replace(os.sep, "/")
    target = beside if os.path.isfile(os.path.join(root, beside)) else os.path.normpath(included).replace(os.sep, "/")
    return target if target.split("/")[0] in CHECKED_TOPS else None


def check(root, layers_file, exceptions_file):
    """The problems found, as printable lines."""
    areas = read_order(layers_file)
    private_folders = read_list(layers_file, "Private folders")
    source_only_headers = read_list(layers_file, "Headers for source files only")
    exceptions = read_exceptions(exceptions_file)
    libraries = read_libraries(layers_file)
    used = set()
    problems = []
    for source in source_files(root):
        area = area_of(source, areas)
        if area is None:
            problems.append("%s: belongs to no area of %s" % (source, os.path.basename(layers_file)))
            continue
        with open(os.path.join(root, source), encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                system = SYSTEM_INCLUDE_LINE.match(line)
                if system:
                    header = system.group("path")
                    for folder, prefixes in libraries:
                        if any(header.startswith(prefix) for prefix in prefixes):
                            inside = source.startswith(folder + "/") and not source.endswith((".h", ".hpp", ".inl"))
                            if not inside:
                                problems.append("%s:%d: includes <%s>: only the source files of %s include that library"
                                                % (source, number, header, folder))
                    continue
                match = INCLUDE_LINE.match(line)
                target = resolve_include(root, source, match.group("path")) if match else None
                if target is None:
                    continue
                if target in source_only_headers and source.endswith((".h", ".hpp", ".inl")):
                    problems.append("%s:%d: includes %s: only source files include it, headers name its types"
                                    % (source, number, target))
                    continue
                private = next((folder for folder in private_folders
                                if target.startswith(folder + "/") and not source.startswith(folder + "/")), None)
                if private is not None:
                    problems.append("%s:%d: includes %s: %s is private to its own files"
                                    % (source, number, target, private))
                    continue
                target_area = area_of(target, areas)
                if target_area is None or target_area is area or target_area.layer > area.layer:
                    continue
                if (source, target) in exceptions:
                    used.add((source, target))
                    continue
                where = "above it" if target_area.layer < area.layer else "beside it"
                problems.append("%s:%d: includes %s: %s may not include %s, %s"
                                % (source, number, target, area.describe(), target_area.describe(), where))
    for (source, target), number in sorted(exceptions.items(), key=lambda item: item[1]):
        if (source, target) not in used:
            problems.append("%s:%d: no such upward include any more: %s -> %s"
                            % (exceptions_file, number, source, target))
    return problems


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--root", default=os.path.dirname(here))
    parser.add_argument("--layers", help="default: ROOT/Layers.md")
    parser.add_argument("--exceptions", help="default: ROOT/scripts/layer-exceptions.txt")
    parser.add_argument("--cmake", action="store_true", help="print the areas for the build")
    args = parser.parse_args(argv)
    layers_file = args.layers or os.path.join(args.root, "Layers.md")
    exceptions_file = args.exceptions or os.path.join(args.root, "scripts", "layer-exceptions.txt")
    try:
        if args.cmake:
            areas = read_order(layers_file)
            lost = [source for source in source_files(args.root) if area_of(source, areas) is None]
            if lost:
                raise LayerError("%s: sources of no area (give their folder its line): %s"
                                 % (layers_file, " ".join(lost)))
            for area in areas:
                print(area.layer, *area.paths)
            return 0
        problems = check(args.root, layers_file, exceptions_file)
    except LayerError as error:
        print(error, file=sys.stderr)
        return 2
    for problem in problems:
        print(problem)
    if problems:
        print("%d problem(s) with the layer order of Layers.md" % len(problems), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
