#!/usr/bin/env python3
"""check-layout.py BUILD [--graph]: the product's folders keep their order, and its files do not depend on each other in a circle.

A file pair (X.h with X.cpp) is one node, and so is the raster library as a whole: its
header stands for all of its sources. X depends on Y when
  - X.h or X.cpp includes Y.h,
  - X.cpp calls a function, or uses a global, that Y.cpp defines (read off the object
    files with nm), or
  - Y.cpp defines something that X.h declares: the two are then tied both ways.
Each class and each function is expected to live in one file pair, so the last kind of
tie is reported on its own as well.
The folders stand in an order, FOLDERS, and a file may depend only on files of its own
folder or of folders before it; app/ keeps every source in one of its rooms, which are
folders of that order too. Exits 1, naming the circles and the dependencies against the
order, when there is one. With --graph it also prints every node's dependencies.
"""

import os
import re
import subprocess
import sys
from collections import defaultdict

# Each folder may use only itself and those before it.
FOLDERS = ["pathchoice", "raster", "channel", "platform", "ximage3", "app/picture", "app/displays", "app/sweep",
           "app/channelwindow", "app/mainwindow", "app/programs"]
APP_TARGETS = ("eyediagram_app", "eyediagram", "eyediagram-snapshot")
# The CMake targets that build the product's objects.
TARGETS = {"pathchoice", "raster", "channel", "ximage3", "platform", "eyediagram_app", "eyediagram", "eyediagram-snapshot"}

top = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))


def node_of(folder, stem):
    return folder if folder == "raster" else f"{folder}/{stem}"


def folder_of(node):
    return node if node == "raster" else node.rsplit("/", 1)[0]


def strays():
    """Sources of app/ that stand outside its rooms, or in a room FOLDERS does not name."""
    found = []
    for root, _, names in os.walk(os.path.join(top, "app")):
        folder = os.path.relpath(root, top)
        for name in names:
            if os.path.splitext(name)[1] in (".h", ".cpp") and folder not in FOLDERS:
                found.append(os.path.join(folder, name))
    return sorted(found)


def sources():
    """node -> list of (path, text) for the folder's .h and .cpp files."""
    files = defaultdict(list)
    for folder in FOLDERS:
        for name in sorted(os.listdir(os.path.join(top, folder))):
            stem, ext = os.path.splitext(name)
            if ext in (".h", ".cpp"):
                path = os.path.join(top, folder, name)
                with open(path, encoding="utf-8") as f:
                    files[node_of(folder, stem)].append((name, f.read()))
    return files


def header_index(files):
    return {name: node for node, parts in files.items() for name, _ in parts if name.endswith(".h")}


def include_edges(files, headers):
    edges = defaultdict(set)
    for node, parts in files.items():
        for _, text in parts:
            for included in re.findall(r'^\s*#\s*include\s+"([^"]+)"', text, re.M):
                target = headers.get(os.path.basename(included))
                if target and target != node:
                    edges[node].add(target)
    return edges


def object_files(build):
    """node -> object file, for every product source built in build."""
    objects = {}
    for root, _, names in os.walk(build):
        parts = root.split(os.sep)
        at = next((i for i, part in enumerate(parts) if part.endswith(".dir")), None)
        target = parts[at][: -len(".dir")] if at is not None else None
        if target not in TARGETS:
            continue
        inside = parts[at + 1:]
        folder = "/".join(["app", *inside]) if target in APP_TARGETS else target
        for name in names:
            if name.endswith(".cpp.o"):
                node = node_of(folder, name[: -len(".cpp.o")])
                objects.setdefault(node, []).append(os.path.join(root, name))
    return objects


def symbols(path):
    """(strongly defined, undefined) demangled symbols of an object file."""
    out = subprocess.run(["nm", "-C", path], capture_output=True, text=True, check=True).stdout
    defined, undefined = set(), set()
    for line in out.splitlines():
        parts = line.split(None, 2) if not line.startswith(" ") else ["", *line.split(None, 1)]
        if len(parts) < 3:
            continue
        kind, name = parts[1], parts[2]
        if kind in "TDBR":
            defined.add(name)
        elif kind == "U":
            undefined.add(name)
    return defined, undefined


def declared_name(symbol):
    """The class a member belongs to, or the free function or variable's own name."""
    name = re.sub(r"\(.*$", "", symbol)          # drop the parameter list
    name = re.sub(r"<[^<>]*>", "", name)          # and simple template arguments
    if name.startswith(("vtable for ", "typeinfo for ", "typeinfo name for ")):
        return "class", name.split(" for ", 1)[1].split("::")[0]
    scope = name.split("::")
    if len(scope) > 1 and scope[0] not in ("std",):
        return "class", scope[0]
    return "free", scope[-1]


def declaring_node(kind, name, files):
    for node, parts in files.items():
        for file_name, text in parts:
            if not file_name.endswith(".h"):
                continue
            if kind == "class" and re.search(rf"\b(class|struct)\s+{re.escape(name)}\b[^;{{]*{{", text):
                return node
            if kind == "free" and re.search(rf"^[^/#\n]*[\s*&]{re.escape(name)}\s*(\(|;|\[)", text, re.M):
                return node
    return None


def strongly_connected(nodes, edges):
    index, low, stack, on_stack, result = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in edges.get(v, ()):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            result.append(sorted(component))

    for v in sorted(nodes):
        if v not in index:
            visit(v)
    return result


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip().splitlines()[0], file=sys.stderr)
        return 2
    build = sys.argv[1]
    files = sources()
    headers = header_index(files)
    edges = include_edges(files, headers)
    objects = object_files(build)
    if not objects:
        print(f"check-layout: no object files of the product under {build}", file=sys.stderr)
        return 2

    tables = {}
    for node, paths in objects.items():
        defined, undefined = set(), set()
        for path in paths:
            d, u = symbols(path)
            defined |= d
            undefined |= u
        tables[node] = (defined, undefined - defined)
    home = {}
    for node, (defined, _) in tables.items():
        for symbol in defined:
            home.setdefault(symbol, node)
    for node, (_, undefined) in tables.items():
        for symbol in undefined:
            if symbol in home and home[symbol] != node:
                edges[node].add(home[symbol])

    split = []
    for node, (defined, _) in tables.items():
        for symbol in sorted(defined):
            declarer = declaring_node(*declared_name(symbol), files)
            if declarer and declarer != node:
                split.append((symbol, declarer, node))
                edges[node].add(declarer)
                edges[declarer].add(node)

    nodes = set(files) | set(objects)
    circles = [c for c in strongly_connected(nodes, edges) if len(c) > 1]
    rank = {folder: i for i, folder in enumerate(FOLDERS)}
    against_order = sorted((node, used) for node in nodes for used in edges.get(node, ())
                           if rank.get(folder_of(used), -1) > rank.get(folder_of(node), len(FOLDERS)))
    outside = strays()
    if "--graph" in sys.argv:
        for node in sorted(nodes):
            print(f"{node} -> {', '.join(sorted(edges.get(node, ()))) or '(nothing)'}")
    for symbol, declarer, definer in sorted(set(split)):
        print(f"declared in {declarer}.h, defined in {definer}.cpp: {symbol}")
    for circle in circles:
        print("circle: " + " <-> ".join(circle))
    for node, used in against_order:
        print(f"against the folders' order: {node} uses {used}")
    for path in outside:
        print(f"outside the folders' order: {path}")
    if circles or against_order or outside:
        return 1
    print(f"no circle among {len(nodes)} file pairs, and {len(FOLDERS)} folders in order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
