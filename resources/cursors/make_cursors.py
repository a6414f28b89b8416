#!/usr/bin/env python3
"""Draws the program's three 32x32 cursors and writes them as XPM files beside this script.

Each cursor is a black figure with a one-pixel white rim, on a transparent ground, so that it shows on
light and dark levels alike. The hot spot goes into the XPM header; CursorImages.h repeats it.
"""

import math
import os

SIZE = 32


class Canvas:
    def __init__(self):
        self.ink = set()

    def plot(self, x, y):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.ink.add((x, y))

    def line(self, x0, y0, x1, y1):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            self.plot(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps))

    def rect(self, left, top, right, bottom, filled=False):
        for y in range(top, bottom + 1):
            for x in range(left, right + 1):
                if filled or x in (left, right) or y in (top, bottom):
                    self.plot(x, y)

    def triangle(self, a, b, c):
        def side(p, q, r):
            return (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0])

        for y in range(SIZE):
            for x in range(SIZE):
                s = (side(a, b, (x, y)), side(b, c, (x, y)), side(c, a, (x, y)))
                if all(v >= 0 for v in s) or all(v <= 0 for v in s):
                    self.plot(x, y)

    def rows(self):
        rim = set()
        for x, y in self.ink:
            for dx in (-1, 0, 1):
                for dy in (-1, 0, 1):
                    rim.add((x + dx, y + dy))
        rows = []
        for y in range(SIZE):
            row = ""
            for x in range(SIZE):
                row += "." if (x, y) in self.ink else ("o" if (x, y) in rim else " ")
            rows.append(row)
        return rows


def rotate_cursor():
    # An arc three quarters and more round, ending on the right-hand side in a head pointing up.
    canvas = Canvas()
    cx, cy, r = 16, 19, 10
    steps = 400
    for i in range(steps + 1):
        a = math.radians(70 + (360 - 70) * i / steps)
        canvas.plot(round(cx + r * math.cos(a)), round(cy - r * math.sin(a)))
    canvas.triangle((26, 13), (21, 19), (31, 19))
    return canvas, (26, 13)


def scale_cursor():
    # A frame with a small square in its lower-left corner and an arrow from it to the upper right.
    canvas = Canvas()
    canvas.rect(0, 0, 24, 24)
    canvas.rect(2, 15, 9, 22, filled=True)
    canvas.line(10, 14, 21, 3)
    canvas.line(15, 3, 21, 3)
    canvas.line(21, 3, 21, 9)
    return canvas, (0, 0)


def default_cursor():
    # A thin cross whose centre stays open, so that the point under it remains visible.
    canvas = Canvas()
    canvas.line(0, 15, 12, 15)
    canvas.line(18, 15, 30, 15)
    canvas.line(15, 0, 15, 12)
    canvas.line(15, 18, 15, 30)
    return canvas, (15, 15)


def write_xpm(path, name, canvas, hot):
    lines = [
        "/* XPM */",
        f"static const char* {name}[] = {{",
        f'"{SIZE} {SIZE} 3 1 {hot[0]} {hot[1]}",',
        '"  c None",',
        '". c #000000",',
        '"o c #FFFFFF",',
    ]
    rows = canvas.rows()
    lines += [f'"{row}",' for row in rows[:-1]] + [f'"{rows[-1]}"', "};"]
    with open(path, "w", newline="\n") as out:
        out.write("\n".join(lines) + "\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, make in (("rotate", rotate_cursor), ("scale", scale_cursor), ("default", default_cursor)):
        canvas, hot = make()
        write_xpm(os.path.join(here, name + ".xpm"), name + "_cursor", canvas, hot)


if __name__ == "__main__":
    main()
