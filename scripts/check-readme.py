#!/usr/bin/env python3
"""Checks README.md against a program build, as a newcomer would follow it.

    scripts/check-readme.py [BUILD_DIR]      (default: build-program)

- Every path under build-program/ that the README names exists in BUILD_DIR (the folder
  ./run makes for its own profile, build-program/run/, only once ./run has run).
- Every `cmake --preset P`, `cmake --build --preset P --target T...` and
  `cmake --workflow --preset P` names a preset of CMakePresets.json, and for the program
  preset targets that its build has.
- Every program the README names under build-program/ that takes --help answers it with
  exit status 0 and no display, and the simulator's command in the README's code block
  starts as written, with its link made in a temporary folder.
- The alert rules (the YAML block that begins with groups:) pass `promtool check rules`, and
  every zqv_ metric they name is one that zqv writes (cli/output/Metrics.cpp); the metrics
  shown (the block that begins with # HELP zqv_) pass `promtool check metrics` with the help
  texts zqv writes; the metrics file the README names is the one the example service writes.
Prints one line per check and a summary line; exits non-zero when any check fails.
"""
import json
import os
import re
import shlex
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
PREFIX = "build-program/"

failed = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failed.append(what)


def named_paths(readme):
    paths = set()
    for match in re.finditer(r"build-program/[\w./-]*[\w/]", readme):
        paths.add(match.group(0).rstrip("/"))
    return sorted(paths)


def sh_blocks(readme):
    return re.findall(r"```sh\n(.*?)```", readme, re.S)


def cmake_commands(readme):
    """Each cmake command line, from code blocks and inline code alike."""
    commands = [line for block in sh_blocks(readme) for line in block.splitlines()]
    commands += re.findall(r"`(cmake [^`]+)`", readme)
    unique = dict.fromkeys(c.strip() for c in commands if c.startswith("cmake "))
    return [shlex.split(c) for c in unique]


def rules_blocks(readme):
    return [b for b in re.findall(r"```yaml\n(.*?)```", readme, re.S) if b.startswith("groups:")]


def promtool(arguments, text):
    """promtool's exit status and what it said, with `text` on standard input or in the file
    that the argument {} names."""
    with tempfile.NamedTemporaryFile("w", suffix=".yml") as file:
        file.write(text)
        file.flush()
        arguments = [file.name if a == "{}" else a for a in arguments]
        try:
            run = subprocess.run(["promtool"] + arguments, input=text, capture_output=True,
                                 text=True, timeout=60)
        except FileNotFoundError:
            return -1, "promtool (Debian's prometheus) is not installed"
    return run.returncode, (run.stdout + run.stderr).strip()


def cpp_strings(source):
    """The string literals of a C++ source, adjacent ones joined as the compiler joins them."""
    joined = re.sub(r'"\s*\n\s*"', "", source)
    return set(re.findall(r'"((?:[^"\\]|\\.)*)"', joined))


def check_monitoring(readme):
    written = cpp_strings((ROOT / "cli/output/Metrics.cpp").read_text())
    names = {w for w in written if re.fullmatch(r"zqv_\w+", w)}
    blocks = rules_blocks(readme)
    check(bool(blocks), "the README shows alert rules for Prometheus")
    for block in blocks:
        status, said = promtool(["check", "rules", "{}"], block)
        check(status == 0, "`promtool check rules` passes the README's alert rules"
              + ("" if status == 0 else ": " + said))
        unknown = sorted(set(re.findall(r"zqv_\w+", block)) - names)
        check(not unknown, "the alert rules name only metrics zqv writes"
              + ("" if not unknown else ": not " + ", ".join(unknown)))

    shown = [b for b in re.findall(r"```text\n(.*?)```", readme, re.S)
             if b.startswith("# HELP zqv_")]
    check(bool(shown), "the README shows zqv's metrics")
    for block in shown:
        status, said = promtool(["check", "metrics"], block)
        check(status == 0 and not said, "`promtool check metrics` passes the README's metrics"
              + ("" if status == 0 and not said else ": " + said))
        helps = re.findall(r"^# HELP (\S+) (.*)$", block, re.M)
        wrong = [name for name, text in helps if name not in names or text not in written]
        check(not wrong, "the README's metrics have the names and help texts zqv writes"
              + ("" if not wrong else ": not " + ", ".join(wrong)))

    service = (ROOT / "cli/systemd/zqv-check.service").read_text()
    metrics = re.search(r"--metrics (\S+)", service)
    named = set(re.findall(r"/var/lib/prometheus/node-exporter/[\w.-]+\.prom", readme))
    check(metrics is not None and named == {metrics.group(1)},
          "the metrics file the README names is the one the example service writes")


def no_display_env():
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    return env


def main():
    build = Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build-program").resolve()
    readme = (ROOT / "README.md").read_text(encoding="utf-8")

    for path in named_paths(readme):
        if path == "build-program" or path.startswith(PREFIX + "run"):
            continue
        check((build / path[len(PREFIX):]).exists(), f"{path} exists")

    presets = json.loads((ROOT / "CMakePresets.json").read_text())
    configure = {p["name"] for p in presets["configurePresets"] if not p.get("hidden")}
    build_presets = {p["name"] for p in presets["buildPresets"]}
    workflows = {p["name"] for p in presets.get("workflowPresets", [])}
    targets = subprocess.run(["ninja", "-C", str(build), "-t", "targets", "all"],
                             capture_output=True, text=True).stdout
    built_targets = {line.split(":")[0] for line in targets.splitlines()}
    for words in cmake_commands(readme):
        line = " ".join(words)
        if "--preset" not in words:
            continue
        preset = words[words.index("--preset") + 1]
        named = build_presets if "--build" in words else workflows if "--workflow" in words else configure
        check(preset in named,
              f"`{line}`: preset {preset} exists")
        if "--target" in words and preset == "program":
            wanted = words[words.index("--target") + 1:]
            missing = [t for t in wanted if t not in built_targets]
            check(not missing, f"`{line}`: the program build has target(s) {' '.join(wanted)}")

    for path in named_paths(readme):
        program = build / path[len(PREFIX):]
        if not (program.is_file() and os.access(program, os.X_OK)):
            continue
        if program.parent.name not in ("app", "cli", "sim"):
            continue
        run = subprocess.run([str(program), "--help"], env=no_display_env(),
                             capture_output=True, text=True, timeout=60)
        check(run.returncode == 0 and run.stdout.strip() != "",
              f"{path} --help answers without a display (exit status {run.returncode})")

    simulator = [shlex.split(line) for block in sh_blocks(readme) for line in block.splitlines()
                 if line.startswith(PREFIX + "sim/zqvsim ")]
    check(bool(simulator), "the README shows the simulator's command")
    for words in simulator:
        with tempfile.TemporaryDirectory() as folder:
            link = Path(folder) / "flowmeter"
            if "--link" in words:
                words[words.index("--link") + 1] = str(link)
            words[0] = str(build / words[0][len(PREFIX):])
            sim = subprocess.Popen(words, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            deadline = time.monotonic() + 20
            while not link.exists() and sim.poll() is None and time.monotonic() < deadline:
                time.sleep(0.1)
            started = link.exists() and os.path.realpath(link).startswith("/dev/pts/")
            sim.send_signal(signal.SIGINT)
            try:
                sim.wait(timeout=10)
                stopped = True
            except subprocess.TimeoutExpired:
                sim.kill()
                sim.wait()
                stopped = False
            check(started and stopped,
                  "the simulator's command makes its link to a pseudo-terminal and stops on Ctrl+C")

    check_monitoring(readme)

    if failed:
        print(f"== readme: {len(failed)} check(s) failed")
        return 1
    print("== readme: every path and command checked is as written")
    return 0


if __name__ == "__main__":
    sys.exit(main())
