#!/usr/bin/env python3
"""Fails when a library links, or a source file includes, against the layers' order.

    scripts/check-layers.py BUILD_DIR

The order is ZQV_LAYERS in the top CMakeLists.txt; CMake writes it, with each layer's targets
and what they link, to BUILD_DIR/layer-links.txt. Every library is the folder it is named
after (zqv_serial is serial/, zqv_ui is ui/), its sub-folders included (ui/builder/ is zqv_ui's
and of the layer ui). Two rules:
  - a layer's targets link no target of a layer after it;
  - every include names a file of the layers its library links, or of its own. An include
    is resolved to the file it names as the compiler finds it: beside the including file
    first ("CSettings.h", "../serial/CommPort.h"), then from the top of the tree.
Tests and benchmarks may include the shared fixtures of tests/support/, their own folder's
files and anything of the layers. A fault is reported with its file and line, and the library
and layer the file belongs to.
"""
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent

# Libraries that are not a whole folder: what of the tree they stand for.
PARTIAL = {
    "zqv_vocabulary": "protocol/Vocabulary",  # the header-only list names and their codes
    "zqv_controls": "setup/Controls.h",  # the main window's control numbers
    "zqv_res_icons": "res/",
    "zqv_background_line": "ui/BackgroundLine",  # the exchanges off the window's thread
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
LINK_ONLY = re.compile(r"\$<LINK_ONLY:([^>]+)>")


def read_layers(build_dir):
    """The layers in order, each target's layer, and the targets each target links."""
    lines = (build_dir / "layer-links.txt").read_text().splitlines()
    order = lines[0].split(" ", 1)[1].split(";")
    layer_of, links = {}, {}
    for line in lines[1:]:
        layer, target, linked = (line.split(" ", 2) + [""])[:3]
        layer_of[target] = layer
        names = LINK_ONLY.sub(r"\1", linked).split(";")
        links[target] = {name for name in names if name and not name.endswith("-NOTFOUND")}
    return order, layer_of, links


def reachable(links, start):
    seen, todo = set(), [start]
    while todo:
        for linked in links.get(todo.pop(), ()):
            if linked not in seen:
                seen.add(linked)
                todo.append(linked)
    return seen


def prefix_of(target):
    if target in PARTIAL:
        return PARTIAL[target]
    if target.startswith("zqv_") and (ROOT / target[4:]).is_dir():
        return target[4:] + "/"
    return None


def resolve(including, name):
    """The tree's file that an include names, as a path from the top; None outside the tree."""
    for base in (including.parent, ROOT):
        candidate = (base / name).resolve()
        if candidate.is_file():
            try:
                return candidate.relative_to(ROOT).as_posix()
            except ValueError:
                return None
    return None


def link_faults(order, layer_of, links):
    faults = []
    for target, linked in sorted(links.items()):
        for other in sorted(linked):
            if other in layer_of and order.index(layer_of[other]) > order.index(layer_of[target]):
                faults.append(f"{layer_of[target]}/CMakeLists.txt: {target} links {other}, "
                              f"of the layer {layer_of[other]} above {layer_of[target]}")
    return faults


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    order, layer_of, links = read_layers(pathlib.Path(sys.argv[1]))
    faults = link_faults(order, layer_of, links)

    # What each library's files may include: its own part of the tree and all it links.
    allowed, library_of = {}, {}
    for target in links:
        prefix = prefix_of(target)
        if prefix:
            library_of[prefix] = target
            reach = {prefix_of(t) for t in reachable(links, target)} - {None}
            allowed.setdefault(prefix, {prefix}).update(reach)
    # A file belongs to the library with the longest part of the tree that holds it.
    owners = sorted(allowed, key=len, reverse=True)

    files = subprocess.run(["git", "-C", str(ROOT), "ls-files", "--cached", "--others",
                            "--exclude-standard", "*.h", "*.cpp"],
                           check=True, capture_output=True, text=True).stdout.split()
    for name in files:
        relative = pathlib.PurePosixPath(name)
        path = ROOT / relative
        if not path.is_file():
            continue
        folder = relative.parts[0]
        owner = next((o for o in owners if name.startswith(o)), None)
        of = f" ({library_of[owner]}, layer {folder})" if owner else ""
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            included = resolve(path, match.group(1)) if match else None
            if not included:
                continue
            into = included.split("/")[0]
            if folder in order and into in order and order.index(into) > order.index(folder):
                faults.append(f"{relative}:{number}:{of} includes {included}, "
                              f"of the layer {into} above {folder}")
            elif folder in {"tests", "bench"}:
                if into == "tests" and not (included.startswith("tests/support/") or
                                            included.startswith("/".join(relative.parts[:2]) + "/")):
                    faults.append(f"{relative}:{number}: includes {included}, "
                                  "another test folder's file")
            elif owner and not any(included.startswith(p) for p in allowed[owner]):
                faults.append(f"{relative}:{number}:{of} includes {included}, "
                              "which its library does not link")

    for fault in faults:
        print(fault)
    print(f"layer check: {len(faults)} link(s) or include(s) against the layers" if faults
          else "layer check: every link and include follows the layers")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
