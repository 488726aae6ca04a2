#!/usr/bin/env python3
"""Fails when a source file includes from a folder that its library does not link.

    scripts/check-layers.py BUILD_DIR

Every library is the folder it is named after (zqv_serial is serial/, zqv_ui is ui/), and
an include names its folder ("serial/CommPort.h"), so the links that CMake knows are enough:
the check asks CMake for the link graph (--graphviz) and compares it with the includes. An
include that points up the layers, or across to a folder that is not linked, is reported
with its file and line. Tests and benchmarks may include the shared fixtures of
tests/support/ and nothing else of tests/.
"""
import pathlib
import re
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent

# Libraries that are not a whole folder: what of the tree they stand for.
PARTIAL = {
    "zqv_vocabulary": "protocol/Vocabulary",  # the header-only list names and their codes
    "zqv_controls": "setup/Controls.h",  # the main window's control numbers
    "zqv_res_icons": "res/",
    "zqv_background_line": "ui/BackgroundLine",  # the exchanges off the window's thread
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/([^"]+)"')


def link_graph(build_dir):
    """Each target's name and the names it links directly."""
    with tempfile.TemporaryDirectory() as tmp:
        dot = pathlib.Path(tmp) / "links.dot"
        subprocess.run(["cmake", f"--graphviz={dot}", str(build_dir)], check=True,
                       stdout=subprocess.DEVNULL)
        text = dot.read_text()
    names = dict(re.findall(r'"(node\d+)"\s*\[\s*label\s*=\s*"([^"]+)"', text))
    links = {name: set() for name in names.values()}
    for source, target in re.findall(r'"(node\d+)"\s*->\s*"(node\d+)"', text):
        links[names[source]].add(names[target])
    return links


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


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    links = link_graph(pathlib.Path(sys.argv[1]))
    layers = {p.name for p in ROOT.iterdir() if p.is_dir() and (p / "CMakeLists.txt").exists()}

    allowed = {}  # folder -> include prefixes its library may use
    for target in links:
        prefix = prefix_of(target)
        if prefix and prefix.endswith("/") and target not in PARTIAL:
            folder = prefix[:-1]
            reach = {prefix_of(t) for t in reachable(links, target)} - {None}
            allowed.setdefault(folder, {prefix}).update(reach)

    faults = []
    files = subprocess.run(["git", "-C", str(ROOT), "ls-files", "--cached", "--others",
                            "--exclude-standard", "*.h", "*.cpp"],
                           check=True, capture_output=True, text=True).stdout.split()
    for name in files:
        relative = pathlib.PurePosixPath(name)
        path = ROOT / relative
        folder = relative.parts[0]
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match or match.group(1) not in layers | {"tests"}:
                continue
            included = f"{match.group(1)}/{match.group(2)}"
            if folder in {"tests", "bench"}:
                ok = (match.group(1) != "tests" or included.startswith("tests/support/")
                      or included.startswith("/".join(relative.parts[:2]) + "/"))
            elif folder in allowed:
                ok = any(included.startswith(prefix) for prefix in allowed[folder])
            else:
                ok = True  # not a library of its own (fuzz targets, scripts)
            if not ok:
                faults.append(f"{relative}:{number}: includes {included}, which its library does not link")

    for fault in faults:
        print(fault)
    print(f"layer check: {len(faults)} include(s) outside the links" if faults else "layer check: every include follows the links")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
