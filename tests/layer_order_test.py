#!/usr/bin/env python3
"""The source tree's layer order, read from the code: every #include under
src/ points at its own folder or a folder below it in the order platform,
text, config, analysis, bulletin, screen, run, check, program (main.cc above
them all), no header includes itself round a circle, and only src/platform
asks which system it is built for.

    python3 tests/layer_order_test.py SRC_DIR
"""

import os
import re
import sys
import tempfile
import unittest

LAYERS = ["platform", "text", "config", "analysis", "bulletin", "screen", "run",
          "check", "program"]
MAIN_LAYER = len(LAYERS)  # src/main.cc
# Made by the build from a file under src/; any layer may include it.
GENERATED = {"build_version.h"}
SOURCE_ENDINGS = (".h", ".cc", ".h.in")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
# The operating system's own macros (a processor's or a compiler's are fine).
SYSTEM_MACRO = re.compile(
    r"\b(_WIN32|_WIN64|__linux__|__linux|__APPLE__|__MACH__|__unix__|__unix|"
    r"__FreeBSD__|__NetBSD__|__OpenBSD__|__CYGWIN__|__MINGW32__|__MINGW64__|"
    r"_POSIX_VERSION)\b")
CONDITION = re.compile(r"^\s*#\s*(if|ifdef|ifndef|elif)\b")


def layer_of(relative):
    """The layer index of a path relative to src/, or None outside every layer."""
    parts = relative.split("/")
    if parts == ["main.cc"]:
        return MAIN_LAYER
    if len(parts) >= 2 and parts[0] in LAYERS:
        return LAYERS.index(parts[0])
    return None


def layer_name(index):
    return "main.cc" if index == MAIN_LAYER else LAYERS[index]


def source_files(src):
    files = []
    for folder, _, names in os.walk(src):
        for name in names:
            if name.endswith(SOURCE_ENDINGS):
                path = os.path.join(folder, name)
                files.append(os.path.relpath(path, src).replace(os.sep, "/"))
    return sorted(files)


def includes_of(src, relative):
    """(line number, included path) for each quoted include of the file."""
    found = []
    with open(os.path.join(src, relative), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            match = INCLUDE.match(line)
            if match:
                found.append((number, match.group(1)))
    return found


def find_faults(src):
    """Every fault in the tree under `src`, one line of text each."""
    faults = []
    files = source_files(src)
    known = set(files)
    graph = {}
    for relative in files:
        own = layer_of(relative)
        if own is None:
            if relative not in ("build_version.h.in",):
                faults.append(f"{relative}: a source file outside every layer folder")
            continue
        graph[relative] = []
        for number, target in includes_of(src, relative):
            if target in GENERATED:
                continue
            if target not in known:
                faults.append(f"{relative}:{number}: includes {target}, which is no file "
                              "under src/")
                continue
            theirs = layer_of(target)
            if theirs is None:
                faults.append(f"{relative}:{number}: includes {target}, outside every layer")
                continue
            if theirs > own:
                faults.append(f"{relative}:{number}: {layer_name(own)} includes "
                              f"{target}, from {layer_name(theirs)} above it")
            graph[relative].append(target)
        if not relative.startswith("platform/"):
            with open(os.path.join(src, relative), encoding="utf-8",
                      errors="replace") as f:
                for number, line in enumerate(f, 1):
                    if CONDITION.match(line) and SYSTEM_MACRO.search(line):
                        faults.append(f"{relative}:{number}: asks which system it is "
                                      "built for; only src/platform may")
    faults.extend(circles(graph))
    return faults


def circles(graph):
    """A line for each include circle found, naming the files round it."""
    found = []
    state = {}  # 1: on the current path, 2: done
    path = []

    def visit(node):
        state[node] = 1
        path.append(node)
        for target in graph.get(node, []):
            if state.get(target) == 1:
                loop = path[path.index(target):] + [target]
                found.append("include circle: " + " -> ".join(loop))
            elif target not in state:
                visit(target)
        path.pop()
        state[node] = 2

    for node in sorted(graph):
        if node not in state:
            visit(node)
    return found


class TreeTest(unittest.TestCase):
    """The checks on small trees written here, each with one fault planted."""

    def tree(self, files):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        for relative, text in files.items():
            path = os.path.join(folder.name, relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        return folder.name

    def test_each_planted_fault_is_found(self):
        good = {
            "platform/files.h": "#pragma once\n",
            "text/reader.h": '#include "platform/files.h"\n',
            "config/settings.h": '#include "text/reader.h"\n#include "build_version.h"\n',
            "program/program.cc": '#include "config/settings.h"\n',
            "main.cc": '#include "program/program.h"\n',
            "program/program.h": "#pragma once\n",
            "platform/files_win32.cc": "#ifdef _WIN32\n#endif\n",
            "analysis/kernel.cc": "#if defined(__x86_64__)\n#endif\n",
        }
        cases = [
            ("none", {}, []),
            ("an include up the order",
             {"platform/files.h": '#include "text/reader.h"\n'},
             ["platform/files.h:1: platform includes text/reader.h, from text above it",
              "include circle: text/reader.h -> platform/files.h -> text/reader.h"]),
            ("main.cc included",
             {"program/program.cc": '#include "main.cc"\n'},
             ["program/program.cc:1: program includes main.cc, from main.cc above it"]),
            ("a circle inside one folder",
             {"config/a.h": '#include "config/b.h"\n',
              "config/b.h": '#include "config/a.h"\n'},
             ["include circle: config/a.h -> config/b.h -> config/a.h"]),
            ("an include of no file",
             {"text/reader.h": '#include "text/gone.h"\n'},
             ["text/reader.h:1: includes text/gone.h, which is no file under src/"]),
            ("a system question outside platform",
             {"run/run.cc": "#include <string>\n#if defined(__linux__)\n#endif\n"},
             ["run/run.cc:2: asks which system it is built for; only src/platform may"]),
            ("a file outside the layers",
             {"extra/thing.cc": "\n"},
             ["extra/thing.cc: a source file outside every layer folder"]),
        ]
        for name, change, expected in cases:
            with self.subTest(name):
                files = dict(good)
                files.update(change)
                self.assertEqual(find_faults(self.tree(files)), expected)


class SourceTreeTest(unittest.TestCase):
    def test_the_source_tree_keeps_the_layer_order(self):
        self.assertTrue(os.path.isfile(os.path.join(SRC, "main.cc")), SRC)
        faults = find_faults(SRC)
        self.assertEqual(faults, [], "\n" + "\n".join(faults))


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    SRC = os.path.abspath(sys.argv.pop(1))
    unittest.main()
