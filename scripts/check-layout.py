#!/usr/bin/env python3
"""check-layout.py BUILD [--graph]: the product's files must not depend on each other in a circle.

A file pair (X.h with X.cpp) is one node, and so is the raster library as a whole: its
header stands for all of its sources. X depends on Y when
  - X.h or X.cpp includes Y.h,
  - X.cpp calls a function, or uses a global, that Y.cpp defines (read off the object
    files with nm), or
  - Y.cpp defines something that X.h declares: the two are then tied both ways.
Each class and each function is expected to live in one file pair, so the last kind of
tie is reported on its own as well. Exits 1, naming the circles, when there is one.
With --graph it also prints every node's dependencies.
"""

import os
import re
import subprocess
import sys
from collections import defaultdict

FOLDERS = ["pathchoice", "raster", "channel", "ximage3", "platform", "app"]
# The CMake targets that build the product's objects.
TARGETS = {"pathchoice", "raster", "channel", "ximage3", "platform", "eyediagram_app", "eyediagram", "eyediagram-snapshot"}

top = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))


def node_of(folder, stem):
    return folder if folder == "raster" else f"{folder}/{stem}"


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
        target = os.path.basename(root)[: -len(".dir")] if root.endswith(".dir") else None
        if target not in TARGETS:
            continue
        folder = "app" if target in ("eyediagram_app", "eyediagram", "eyediagram-snapshot") else target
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
    if "--graph" in sys.argv:
        for node in sorted(nodes):
            print(f"{node} -> {', '.join(sorted(edges.get(node, ()))) or '(nothing)'}")
    for symbol, declarer, definer in sorted(set(split)):
        print(f"declared in {declarer}.h, defined in {definer}.cpp: {symbol}")
    for circle in circles:
        print("circle: " + " <-> ".join(circle))
    if circles:
        return 1
    print(f"no circle among {len(nodes)} file pairs")
    return 0


if __name__ == "__main__":
    sys.exit(main())
