#!/usr/bin/env python3
"""The folder rules of src/, checked: every #include "..." between folders must be an edge of
the folder graph that docs/architecture.md lists, the graph has no cycle, and a header marked
internal to its folder is included from that folder only.

The table under the heading "## Folder graph" in the document is the one source of the rules:
a row names a folder of src/ and the folders it may include. A new folder is one new row.

A header is internal when the first comment line after "#pragma once" reads
"// Internal to FOLDER/: ..." with FOLDER its own folder.
"""

import argparse
import os
import re
import sys

GRAPH_HEADING = "## Folder graph"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
INTERNAL = re.compile(r"^// Internal to (\S+)/:")
FOLDER_NAME = re.compile(r"`([^`]+)/`")


def read_graph(doc_path):
    """The folder graph of the document: {folder: set of folders it may include}."""
    graph = {}
    errors = []
    with open(doc_path, encoding="utf-8") as doc:
        lines = doc.read().splitlines()
    try:
        start = lines.index(GRAPH_HEADING)
    except ValueError:
        return {}, [f"{doc_path}: no section '{GRAPH_HEADING}'"]
    rows = 0
    for number, line in enumerate(lines[start + 1 :], start + 2):
        if line.startswith("## "):
            break
        if not line.startswith("|") or set(line) <= set("|- "):
            continue
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        rows += 1
        if rows == 1:  # the heading row
            continue
        if len(cells) < 2:
            errors.append(f"{doc_path}:{number}: a row needs a folder and, last, what it may include")
            continue
        names = FOLDER_NAME.findall(cells[0])
        if len(names) != 1:
            errors.append(f"{doc_path}:{number}: the first cell must name one folder as `name/`")
            continue
        if names[0] in graph:
            errors.append(f"{doc_path}:{number}: `{names[0]}/` has two rows")
        graph[names[0]] = set(FOLDER_NAME.findall(cells[-1]))
    for folder, targets in graph.items():
        for target in sorted(targets - graph.keys()):
            errors.append(f"{doc_path}: `{folder}/` may include `{target}/`, which has no row")
    return graph, errors


def find_cycle(graph):
    """A list of folders that include each other in a ring, or None."""
    state = {}
    path = []

    def visit(folder):
        state[folder] = "open"
        path.append(folder)
        for target in sorted(graph.get(folder, ())):
            if state.get(target) == "open":
                return path[path.index(target) :] + [target]
            if target not in state:
                found = visit(target)
                if found:
                    return found
        path.pop()
        state[folder] = "done"
        return None

    for folder in sorted(graph):
        if folder not in state:
            found = visit(folder)
            if found:
                return found
    return None


def internal_folder(header_path):
    """The folder a header says it is internal to, or None."""
    with open(header_path, encoding="utf-8") as header:
        for line in header:
            line = line.strip()
            if not line or line == "#pragma once":
                continue
            match = INTERNAL.match(line)
            return match.group(1) if match else None
    return None


def source_files(src):
    for root, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            if name.endswith((".h", ".cpp")):
                yield os.path.join(root, name)


def folder_of(src, path):
    return os.path.relpath(os.path.dirname(path), src).replace(os.sep, "/")


def check(src, doc_path):
    graph, errors = read_graph(doc_path)
    cycle = find_cycle(graph)
    if cycle:
        errors.append(f"{doc_path}: the folder graph has a cycle: " + " -> ".join(cycle))
    used = {}
    internal = {}
    for path in source_files(src):
        folder = folder_of(src, path)
        if folder not in graph and folder not in used:
            errors.append(f"{path}: the folder `{folder}/` has no row in the folder graph")
        used.setdefault(folder, set())
        if path.endswith(".h") and path not in internal:
            internal[path] = internal_folder(path)
        with open(path, encoding="utf-8") as source:
            for number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                name = match.group(1)
                target_path = os.path.normpath(os.path.join(src, name))
                if not os.path.isfile(target_path):
                    target_path = os.path.normpath(os.path.join(os.path.dirname(path), name))
                if not os.path.isfile(target_path):
                    errors.append(f"{path}:{number}: \"{name}\" is no file of src/")
                    continue
                target = folder_of(src, target_path)
                where = f"{path}:{number}"
                if target != folder:
                    used[folder].add(target)
                    if folder in graph and target not in graph[folder]:
                        errors.append(
                            f"{where}: `{folder}/` includes `{target}/` (\"{name}\"), "
                            f"an edge the folder graph does not list"
                        )
                if target_path not in internal:
                    internal[target_path] = internal_folder(target_path)
                owner = internal[target_path]
                if owner is not None and owner != folder:
                    errors.append(
                        f"{where}: \"{name}\" is internal to `{owner}/` and included from "
                        f"`{folder}/`"
                    )
    for path, owner in internal.items():
        if owner is not None and owner != folder_of(src, path):
            errors.append(f"{path}: marked internal to `{owner}/`, but it is not in that folder")
    # The document's graph is acyclic, and every edge used is in it; a cycle is still named
    # by the folders that form it, for a graph edited to allow one.
    cycle = find_cycle(used)
    if cycle:
        errors.append("the includes form a cycle between folders: " + " -> ".join(cycle))
    return errors


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--src", default=os.path.join(here, "..", "src"))
    parser.add_argument("--doc", default=os.path.join(here, "..", "docs", "architecture.md"))
    args = parser.parse_args()
    errors = check(os.path.normpath(args.src), os.path.normpath(args.doc))
    for error in errors:
        print(error, file=sys.stderr)
    if errors:
        print(f"include check: {len(errors)} fault(s)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
