#!/usr/bin/env python3
"""The include check over small trees: each fault it exists for fails it, with the file and
line named, and a tree that keeps the rules passes."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                     "check_includes.py")

GRAPH = """# Architecture

## Folder graph

| folder | library | may include |
|---|---|---|
| `base/` | `core` | — |
| `model/` | `core` | `base/` |
| `view/` | `core` | `model/` `base/` |

## Next section

| `other/` | `x` | `view/` |
"""

GOOD = {
    "base/text.h": "#pragma once\n",
    "model/score.h": '#pragma once\n#include "base/text.h"\n',
    "model/steps.h": "#pragma once\n\n// Internal to model/: only model's files include it.\n",
    "model/score.cpp": '#include "model/score.h"\n#include "model/steps.h"\n#include <vector>\n',
    "view/draw.cpp": '#include "model/score.h"\n#include "base/text.h"\n',
}


def run_check(files, graph=GRAPH):
    with tempfile.TemporaryDirectory() as root:
        src = os.path.join(root, "src")
        for name, text in files.items():
            path = os.path.join(src, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as out:
                out.write(text)
        doc = os.path.join(root, "architecture.md")
        with open(doc, "w", encoding="utf-8") as out:
            out.write(graph)
        done = subprocess.run([sys.executable, CHECK, "--src", src, "--doc", doc],
                              capture_output=True, text=True, check=False)
        return done.returncode, done.stderr.replace(src + os.sep, "")


class IncludeCheckTest(unittest.TestCase):
    def test_a_tree_that_keeps_the_rules_passes(self):
        self.assertEqual(run_check(GOOD), (0, ""))

    def test_each_fault_fails_with_where_it_is(self):
        cases = [
            ("an edge the graph does not list",
             {"base/text.cpp": '#include "model/score.h"\n'},
             GRAPH, "base/text.cpp:1: `base/` includes `model/`"),
            ("an internal header from outside its folder",
             {"view/steps.cpp": '\n#include "model/steps.h"\n'},
             GRAPH, "view/steps.cpp:2: \"model/steps.h\" is internal to `model/`"),
            ("a header marked internal to another folder",
             {"view/odd.h": "#pragma once\n// Internal to model/: x\n"},
             GRAPH, "view/odd.h: marked internal to `model/`"),
            ("a folder without a row",
             {"extra/thing.cpp": '#include "base/text.h"\n'},
             GRAPH, "the folder `extra/` has no row"),
            ("an include of no file",
             {"view/gone.cpp": '#include "model/gone.h"\n'},
             GRAPH, "view/gone.cpp:1: \"model/gone.h\" is no file of src/"),
            ("a cycle in the graph",
             {},
             GRAPH.replace("| `base/` | `core` | — |", "| `base/` | `core` | `view/` |"),
             "the folder graph has a cycle: base -> view -> base"),
            ("a row naming a folder that has none",
             {},
             GRAPH.replace("`model/` `base/` |", "`model/` `base/` `gone/` |"),
             "`view/` may include `gone/`, which has no row"),
        ]
        for what, extra, graph, message in cases:
            with self.subTest(what):
                code, errors = run_check({**GOOD, **extra}, graph)
                self.assertEqual(code, 1)
                self.assertIn(message, errors)

    def test_a_cycle_of_includes_is_named_even_when_the_graph_allows_it(self):
        graph = GRAPH.replace("| `base/` | `core` | — |", "| `base/` | `core` | `model/` |")
        code, errors = run_check({**GOOD, "base/back.cpp": '#include "model/score.h"\n'}, graph)
        self.assertEqual(code, 1)
        self.assertIn("the includes form a cycle between folders: base -> model -> base", errors)


if __name__ == "__main__":
    unittest.main()
