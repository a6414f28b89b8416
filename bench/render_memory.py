#!/usr/bin/env python3
"""Peak memory of the level tool's images: `render --fit` against `diff --png` of the same level.

Writes its levels into a temporary folder and runs each command in a process of its own, printing
its wall time and peak resident memory (the child's own, from wait4) and the ratio to its
reference:
  - trees: COUNT overlapping trees of one large radius, against ground polygons filling the same
    squares (both `render --fit`);
  - diff: a level of mixed entities with CHANGES of them changed (recoloured, a point moved,
    removed, added by turns), `diff --png` against `render --fit` of the changed level.

    bench/render_memory.py build/test/cli/marvane-level [--size 1280x1024] [--trees 6000]
        [--radius 100000] [--entities 100000] [--changes 1000,10000] [--runs 1]
"""
import argparse
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time


def run(command):
    start = time.monotonic()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.monotonic() - start
    error = child.stderr.read().decode(errors="replace").strip()
    child.stderr.close()
    code = os.waitstatus_to_exitcode(status)
    # diff exits with 1 when the levels differ.
    if code not in (0, 1):
        sys.exit(f"{' '.join(command)}: exit {code}: {error}")
    return seconds, usage.ru_maxrss / 1024.0


def measure(command, runs):
    results = [run(command) for _ in range(runs)]
    return statistics.median(r[0] for r in results), statistics.median(r[1] for r in results)


def write_trees(path, count, radius, polygons):
    side = int(count**0.5 + 0.999999)
    with open(path, "w") as out:
        for i in range(count):
            x = (i % side - side / 2.0) * 100.0
            y = (i // side - side / 2.0) * 100.0
            if polygons:
                corners = [(x - radius, y - radius), (x + radius, y - radius), (x + radius, y + radius),
                           (x - radius, y + radius)]
                out.write("KVPolygon 76 127 76 null 1.0 4 " + " ".join(f"{a:g} {b:g}" for a, b in corners) + "\n")
            else:
                out.write(f"Tree 255 0 0 null 1.0 2 {x:g} {y:g} {x + radius:g} {y:g}\n")


def entity_line(rng, spread):
    x = rng.uniform(-spread, spread)
    y = rng.uniform(-spread, spread)
    kind = rng.randrange(5)
    colour = f"{rng.randrange(256)} {rng.randrange(256)} {rng.randrange(256)} null 1.0"
    if kind == 0:
        n = rng.randrange(6, 13)
        points = [(x + rng.uniform(-400, 400), y + rng.uniform(-400, 400)) for _ in range(n)]
        return f"KVPolygon {colour} {n} " + " ".join(f"{a:.3f} {b:.3f}" for a, b in points)
    if kind == 1:
        n = rng.choice((4, 7, 10))
        points = [(x + 80 * k, y + rng.uniform(-200, 200)) for k in range(n)]
        return f"Road {colour} {n} " + " ".join(f"{a:.3f} {b:.3f}" for a, b in points) + " 20.0"
    if kind == 2:
        return f"Building {colour} 2 {x:.3f} {y:.3f} {x + rng.uniform(20, 300):.3f} {y + rng.uniform(20, 300):.3f}"
    if kind == 3:
        return f"Sign {colour} 2 {x:.3f} {y:.3f} {x:.3f} {y + 20:.3f}"
    return f"Tree {colour} 2 {x:.3f} {y:.3f} {x + rng.uniform(5, 200):.3f} {y:.3f}"


def write_diff_pair(old_path, new_path, entities, changes):
    rng = random.Random(29)
    spread = 50.0 * entities**0.5
    lines = [entity_line(rng, spread) for _ in range(entities)]
    changed = list(lines)
    step = max(1, entities // changes)
    added = []
    for k in range(min(changes, entities)):
        i = k * step
        words = changed[i].split(" ")
        turn = k % 4
        if turn == 0:
            words[1:4] = ["1", "2", "3"]
        elif turn == 1:
            words[7] = f"{float(words[7]) + 5.0:.3f}"
        elif turn == 2:
            words = []
        else:
            added.append(entity_line(rng, spread))
        changed[i] = " ".join(words)
    with open(old_path, "w") as out:
        out.write("".join(line + "\n" for line in lines))
    with open(new_path, "w") as out:
        out.write("".join(line + "\n" for line in changed + added if line))


def report(name, seconds, peak, reference=None):
    ratio = f"  {peak / reference:.2f} x" if reference else ""
    print(f"{name:<44} {seconds:7.2f} s {peak:8.0f} MiB{ratio}", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("tool", help="the marvane-level program")
    parser.add_argument("--size", default="1280x1024")
    parser.add_argument("--trees", type=int, default=6000)
    parser.add_argument("--radius", type=float, default=100000.0)
    parser.add_argument("--entities", type=int, default=100000)
    parser.add_argument("--changes", default="1000,10000")
    parser.add_argument("--runs", type=int, default=1)
    arguments = parser.parse_args()
    tool = os.path.abspath(arguments.tool)
    size = ["--size", arguments.size]
    with tempfile.TemporaryDirectory(prefix="marvane-render-memory-") as folder:
        image = os.path.join(folder, "out.png")
        print(f"image {arguments.size}")
        if arguments.trees > 0:
            trees = os.path.join(folder, "trees.kv")
            squares = os.path.join(folder, "squares.kv")
            write_trees(trees, arguments.trees, arguments.radius, False)
            write_trees(squares, arguments.trees, arguments.radius, True)
            s, ground = measure([tool, "render", squares, "-o", image, "--fit", *size], arguments.runs)
            report(f"render --fit {arguments.trees} squares", s, ground)
            s, peak = measure([tool, "render", trees, "-o", image, "--fit", *size], arguments.runs)
            report(f"render --fit {arguments.trees} trees r {arguments.radius:g}", s, peak, ground)
        for changes in (int(c) for c in arguments.changes.split(",") if c):
            old = os.path.join(folder, "old.kv")
            new = os.path.join(folder, "new.kv")
            write_diff_pair(old, new, max(arguments.entities, changes), changes)
            s, fit = measure([tool, "render", new, "-o", image, "--fit", *size], arguments.runs)
            report(f"render --fit, {max(arguments.entities, changes)} entities", s, fit)
            s, peak = measure([tool, "diff", old, new, "--png", image, *size], arguments.runs)
            report(f"diff --png, {changes} changes", s, peak, fit)


if __name__ == "__main__":
    main()
