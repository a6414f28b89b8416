#!/usr/bin/env python3
"""Draws the toolbar button strips and the program icon and writes them as XPM files beside this script.

Each toolbar is one strip of buttons side by side, in the order of its buttons (gaps left out):
main.xpm (16x15 each), tools.xpm (15x16 each), view.xpm and order.xpm (16x15 each). marvane.xpm is the
32x32 program icon: a road curving between two trees and a building. Colour "None" is transparent.

The same icon drawn from shapes instead of pixels, so that it scales, goes to marvane.svg and, smoothed,
to icons/marvane-SIZE.png at the sizes of the desktop's icon theme.
"""

import math
import os
import struct
import zlib

PALETTE = {
    " ": "None",
    "k": "#000000",
    "w": "#FFFFFF",
    "g": "#C0C0C0",
    "d": "#808080",
    "r": "#C00000",
    "b": "#0040C0",
    "l": "#80B0FF",
    "y": "#F0D000",
    "o": "#FF7F3F",
    "G": "#408000",
    "e": "#40C040",
    "c": "#00A0A0",
    "n": "#905020",
}


class Canvas:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.pixels = [[" "] * width for _ in range(height)]

    def plot(self, x, y, c):
        x, y = int(round(x)), int(round(y))
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = c

    def line(self, x0, y0, x1, y1, c):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(int(steps) + 1):
            self.plot(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, c)

    def rect(self, left, top, right, bottom, c, fill=None):
        for y in range(top, bottom + 1):
            for x in range(left, right + 1):
                edge = x in (left, right) or y in (top, bottom)
                if edge:
                    self.plot(x, y, c)
                elif fill:
                    self.plot(x, y, fill)

    def polygon(self, points, c):
        for y in range(self.height):
            for x in range(self.width):
                inside = False
                px, py = x + 0.5, y + 0.5
                for i in range(len(points)):
                    (x0, y0), (x1, y1) = points[i], points[(i + 1) % len(points)]
                    if (y0 > py) != (y1 > py) and px < x0 + (py - y0) * (x1 - x0) / (y1 - y0):
                        inside = not inside
                if inside:
                    self.plot(x, y, c)

    def circle(self, cx, cy, r, c, fill=None, start=0.0, end=360.0):
        if fill:
            for y in range(self.height):
                for x in range(self.width):
                    if (x - cx) ** 2 + (y - cy) ** 2 <= (r - 0.5) ** 2:
                        self.plot(x, y, fill)
        steps = int(r * 8) + 8
        for i in range(steps + 1):
            a = math.radians(start + (end - start) * i / steps)
            self.plot(cx + r * math.cos(a), cy - r * math.sin(a), c)

    def arrow_head(self, x, y, dx, dy, c, size=3):
        # A filled head with its tip at (x, y) pointing along (dx, dy).
        length = math.hypot(dx, dy)
        ux, uy = dx / length, dy / length
        bx, by = x - ux * size, y - uy * size
        self.polygon([(x + 0.5 + ux, y + 0.5 + uy), (bx + 0.5 - uy * size, by + 0.5 + ux * size),
                      (bx + 0.5 + uy * size, by + 0.5 - ux * size)], c)


# Main toolbar, 16 by 15.
def new(c):
    c.polygon([(3, 1), (10, 1), (13, 4), (13, 14), (3, 14)], "w")
    c.line(3, 1, 10, 1, "k"); c.line(3, 1, 3, 14, "k"); c.line(3, 14, 13, 14, "k")
    c.line(13, 4, 13, 14, "k"); c.line(10, 1, 13, 4, "k"); c.line(10, 1, 10, 4, "k"); c.line(10, 4, 13, 4, "k")


def open_(c):
    c.rect(1, 4, 12, 13, "k", "y")
    c.rect(1, 3, 5, 4, "k", "y")
    c.polygon([(4, 8), (15, 8), (12, 14), (1, 14)], "n")
    c.line(4, 8, 15, 8, "k"); c.line(15, 8, 12, 13, "k")
    c.line(10, 1, 13, 1, "b"); c.line(13, 1, 13, 4, "b"); c.arrow_head(13, 6, 0, 1, "b", 2)


def save(c):
    c.rect(1, 1, 14, 13, "k", "b")
    c.rect(4, 2, 11, 6, "k", "w")
    c.rect(4, 9, 11, 13, "k", "g")
    c.rect(8, 10, 9, 12, "b", "b")


def cut(c):
    c.line(5, 1, 9, 8, "d"); c.line(10, 1, 6, 8, "d")
    c.circle(4, 11, 2.5, "k"); c.circle(11, 11, 2.5, "k")


def copy(c):
    c.rect(1, 1, 8, 10, "k", "w"); c.line(3, 4, 6, 4, "d"); c.line(3, 6, 6, 6, "d")
    c.rect(6, 4, 14, 14, "k", "w"); c.line(8, 7, 12, 7, "d"); c.line(8, 9, 12, 9, "d"); c.line(8, 11, 12, 11, "d")


def paste(c):
    c.rect(1, 2, 11, 14, "k", "n")
    c.rect(4, 1, 8, 3, "k", "g")
    c.rect(6, 6, 14, 14, "k", "w"); c.line(8, 9, 12, 9, "d"); c.line(8, 11, 12, 11, "d")


def undo(c):
    # An arrow bending back to the left.
    c.circle(8, 9, 5, "b", start=-90.0, end=90.0)
    c.line(3, 4, 8, 4, "b"); c.line(3, 14, 8, 14, "b")
    c.arrow_head(2, 4, -1, 0, "b", 3)


def redo(c):
    c.circle(7, 9, 5, "b", start=90.0, end=270.0)
    c.line(7, 4, 12, 4, "b"); c.line(7, 14, 12, 14, "b")
    c.arrow_head(13, 4, 1, 0, "b", 3)


def delete(c):
    for d in (0, 1):
        c.line(3 + d, 2, 12 + d, 12, "r"); c.line(12 + d, 2, 3 + d, 12, "r")


def print_(c):
    c.rect(4, 1, 11, 6, "k", "w")
    c.rect(1, 6, 14, 11, "k", "g")
    c.rect(4, 10, 11, 14, "k", "w")
    c.plot(12, 8, "e")


def about(c):
    c.circle(7.5, 7, 6.5, "b", "b")
    c.rect(7, 3, 8, 4, "w", "w")
    c.rect(7, 6, 8, 11, "w", "w")


# Tools toolbar, 15 by 16.
def select(c):
    c.polygon([(3, 1), (3, 14), (6, 11), (9, 15), (11, 14), (8, 10), (12, 10)], "k")
    c.polygon([(4, 3.5), (4, 11.5), (6, 9.5), (9, 13.5), (9.5, 13), (7, 9), (9.5, 9)], "w")


def translate(c):
    c.line(7, 2, 7, 13, "k"); c.line(2, 7, 12, 7, "k")
    c.arrow_head(7, 0, 0, -1, "k"); c.arrow_head(7, 14, 0, 1, "k")
    c.arrow_head(0, 7, -1, 0, "k"); c.arrow_head(14, 7, 1, 0, "k")


def rotate(c):
    c.circle(7, 8, 5, "k", None, 100, 380)
    c.circle(7, 8, 4, "k", None, 100, 380)
    c.arrow_head(12, 5, 0, -1, "k")
    c.rect(6, 7, 8, 9, "G", "G")


def scale(c):
    c.rect(1, 7, 7, 13, "k", "l")
    c.rect(1, 2, 12, 13, "d")
    c.line(6, 8, 11, 3, "k"); c.arrow_head(12, 2, 1, -1, "k", 3)


def move_pivot(c):
    c.rect(1, 4, 10, 13, "d", "g")
    c.line(7, 0, 7, 15, "k"); c.line(0, 8, 14, 8, "k")
    c.rect(6, 7, 8, 9, "G", "e")


def change_width(c):
    c.rect(0, 4, 14, 11, "o", "o")
    c.line(0, 7, 14, 7, "w")
    c.line(7, 1, 7, 14, "k")
    c.arrow_head(7, 0, 0, -1, "k", 2); c.arrow_head(7, 15, 0, 1, "k", 2)


def reshape(c):
    for i in range(31):
        t = i / 30
        x = (1 - t) ** 3 * 1 + 3 * (1 - t) ** 2 * t * 3 + 3 * (1 - t) * t * t * 11 + t ** 3 * 13
        y = (1 - t) ** 3 * 14 + 3 * (1 - t) ** 2 * t * 2 + 3 * (1 - t) * t * t * 2 + t ** 3 * 13
        c.plot(x, y, "k")
    c.line(1, 14, 3, 2, "d"); c.line(11, 2, 13, 13, "d")
    c.rect(2, 1, 4, 3, "k", "w"); c.rect(10, 1, 12, 3, "k", "w")


def edit_curve(c):
    # A road's S bend with its joint in the middle, the joint's handles on one line through it.
    c.line(2, 7, 12, 7, "d")
    for i in range(41):
        t = i / 40
        x = (1 - t) ** 3 * 1 + 3 * (1 - t) ** 2 * t * 1 + 3 * (1 - t) * t * t * 13 + t ** 3 * 13
        y = (1 - t) ** 3 * 14 + 3 * (1 - t) ** 2 * t * 1 + 3 * (1 - t) * t * t * 13 + t ** 3 * 0
        c.plot(x, y, "k")
    c.rect(1, 6, 2, 7, "o", "o"); c.rect(12, 6, 13, 7, "o", "o")
    c.rect(6, 6, 8, 8, "b", "b")


def texture_scale(c):
    for y in range(2, 14):
        for x in range(1, 13):
            c.plot(x, y, "n" if ((x - 1) // 3 + (y - 2) // 3) % 2 else "y")
    c.line(3, 15, 13, 15, "k"); c.arrow_head(14, 15, 1, 0, "k", 2)


def flip_vertical(c):
    c.line(0, 8, 14, 8, "d")
    c.polygon([(2, 7), (12, 7), (2, 1)], "b")
    c.polygon([(2, 9.5), (12, 9.5), (2, 15.5)], "l")


def flip_horizontal(c):
    c.line(7, 0, 7, 15, "d")
    c.polygon([(6.5, 2), (6.5, 14), (0.5, 14)], "b")
    c.polygon([(8, 2), (8, 14), (14, 14)], "l")


# View control toolbar, 16 by 15.
def grid(c, step, colour="d"):
    for v in range(1, 15, step):
        c.line(v, 1, v, 13, colour)
    for v in range(1, 14, step):
        c.line(1, v, 14, v, colour)


def snap(c):
    grid(c, 4)
    c.rect(8, 8, 10, 10, "r", "r")
    c.line(12, 12, 10, 10, "k"); c.line(14, 14, 11, 11, "k")


def snap_entities(c):
    # A road's end meeting another's, the target marked.
    c.line(0, 11, 7, 7, "d"); c.line(0, 12, 7, 8, "d")
    c.line(8, 7, 15, 2, "d"); c.line(8, 8, 15, 3, "d")
    c.rect(5, 5, 10, 10, "r", None)
    c.line(10, 14, 13, 11, "k")


def increase_grid(c):
    grid(c, 2, "g")
    c.rect(8, 0, 14, 6, "k", "w")
    c.line(9, 3, 13, 3, "k"); c.line(11, 1, 11, 5, "k")


def decrease_grid(c):
    grid(c, 6)
    c.rect(8, 0, 14, 6, "k", "w")
    c.line(9, 3, 13, 3, "k")


def specify_grid(c):
    grid(c, 4, "g")
    c.rect(4, 4, 15, 12, "k", "w")
    c.line(6, 8, 13, 8, "d")
    c.line(12, 6, 12, 10, "k")


# Z-order toolbar, 16 by 15.
def layers(c, highlight):
    for i, y in enumerate((2, 6, 10)):
        colour = "o" if i == highlight else "g"
        c.rect(1, y, 9, y + 3, "k", colour)


def move_to_top(c):
    layers(c, 0)
    c.line(13, 14, 13, 3, "b"); c.line(11, 1, 15, 1, "b"); c.arrow_head(13, 2, 0, -1, "b", 2)


def move_up(c):
    layers(c, 1)
    c.line(13, 13, 13, 5, "b"); c.arrow_head(13, 3, 0, -1, "b", 2)


def move_down(c):
    layers(c, 1)
    c.line(13, 1, 13, 9, "b"); c.arrow_head(13, 11, 0, 1, "b", 2)


def move_to_bottom(c):
    layers(c, 2)
    c.line(13, 0, 13, 11, "b"); c.line(11, 13, 15, 13, "b"); c.arrow_head(13, 12, 0, 1, "b", 2)


def icon_road():
    road = []
    for i in range(61):
        t = i / 60
        x = (1 - t) ** 3 * 2 + 3 * (1 - t) ** 2 * t * 30 + 3 * (1 - t) * t * t * 2 + t ** 3 * 30
        y = (1 - t) ** 3 * 30 + 3 * (1 - t) ** 2 * t * 26 + 3 * (1 - t) * t * t * 6 + t ** 3 * 2
        road.append((x, y))
    return road


def program_icon(c):
    c.rect(0, 0, 31, 31, "G", "e")
    road = icon_road()
    for x, y in road:
        for dx in range(-3, 4):
            for dy in range(-3, 4):
                if dx * dx + dy * dy <= 9:
                    c.plot(x + dx, y + dy, "d")
    for x, y in road[::4]:
        c.plot(x, y, "w")
    c.rect(20, 18, 29, 27, "k", "c")
    c.circle(7, 7, 4, "G", "r")
    c.circle(25, 9, 3, "G", "r")


# The program icon as shapes on a 32 by 32 square, pixel (x, y) of the XPM covering [x, x + 1] by
# [y, y + 1], painted in order: ("rect", left, top, right, bottom, colour), ("circle", x, y, radius,
# colour) and ("stroke", points, width, colour) with round ends.
def icon_shapes():
    road = [(x + 0.5, y + 0.5) for x, y in icon_road()]
    shapes = [("rect", 0, 0, 32, 32, "G"), ("rect", 1, 1, 31, 31, "e"), ("stroke", road, 7, "d")]
    shapes += [("rect", round(x - 0.5), round(y - 0.5), round(x - 0.5) + 1, round(y - 0.5) + 1, "w")
               for x, y in road[::4]]
    shapes += [("rect", 20, 18, 30, 28, "k"), ("rect", 21, 19, 29, 27, "c"),
               ("circle", 7.5, 7.5, 4.5, "G"), ("circle", 7.5, 7.5, 3.5, "r"),
               ("circle", 25.5, 9.5, 3.5, "G"), ("circle", 25.5, 9.5, 2.5, "r")]
    return shapes


ICON_SIZES = (16, 32, 48, 64, 128, 256)


def write_svg(path, shapes):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 32 32">']
    for shape in shapes:
        kind, colour = shape[0], PALETTE[shape[-1]]
        if kind == "rect":
            left, top, right, bottom = shape[1:5]
            lines.append('  <rect x="%g" y="%g" width="%g" height="%g" fill="%s"/>'
                         % (left, top, right - left, bottom - top, colour))
        elif kind == "circle":
            lines.append('  <circle cx="%g" cy="%g" r="%g" fill="%s"/>' % (shape[1], shape[2], shape[3], colour))
        else:
            points = " ".join("%.3f,%.3f" % point for point in shape[1])
            lines.append('  <polyline points="%s" fill="none" stroke="%s" stroke-width="%g" '
                         'stroke-linecap="round" stroke-linejoin="round"/>' % (points, colour, shape[2]))
    lines.append("</svg>")
    with open(path, "w", newline="\n") as out:
        out.write("\n".join(lines) + "\n")


def segment_distance(px, py, x0, y0, x1, y1):
    dx, dy = x1 - x0, y1 - y0
    t = max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - x0 - t * dx, py - y0 - t * dy)


# How far a point lies outside the shape, in icon units (negative inside).
def signed_distance(shape, px, py):
    kind = shape[0]
    if kind == "rect":
        left, top, right, bottom = shape[1:5]
        ox = max(left - px, px - right)
        oy = max(top - py, py - bottom)
        return math.hypot(max(ox, 0), max(oy, 0)) + min(max(ox, oy), 0)
    if kind == "circle":
        return math.hypot(px - shape[1], py - shape[2]) - shape[3]
    points = shape[1]
    nearest = min(segment_distance(px, py, *points[i], *points[i + 1]) for i in range(len(points) - 1))
    return nearest - shape[2] / 2


def render_icon(shapes, size):
    unit = size / 32
    rows = []
    for y in range(size):
        row = bytearray([0])  # PNG filter type: none
        for x in range(size):
            px, py = (x + 0.5) / unit, (y + 0.5) / unit
            red = green = blue = alpha = 0.0
            for shape in shapes:
                # The part of the pixel the shape covers, from its distance to the pixel's centre.
                cover = max(0.0, min(1.0, 0.5 - signed_distance(shape, px, py) * unit))
                if cover == 0.0:
                    continue
                colour = PALETTE[shape[-1]]
                r, g, b = (int(colour[i:i + 2], 16) / 255 for i in (1, 3, 5))
                red, green, blue = (r * cover + red * (1 - cover), g * cover + green * (1 - cover),
                                    b * cover + blue * (1 - cover))
                alpha = cover + alpha * (1 - cover)
            row += bytes(round(v * 255) for v in (red, green, blue, alpha))
        rows.append(bytes(row))
    return rows


def write_png(path, size, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                  chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


STRIPS = [
    ("main.xpm", "main_toolbar", 16, 15, [new, open_, save, cut, copy, paste, undo, redo, delete, print_, about]),
    ("tools.xpm", "tools_toolbar", 15, 16,
     [select, translate, rotate, scale, move_pivot, change_width, reshape, edit_curve, texture_scale, flip_vertical,
      flip_horizontal]),
    ("view.xpm", "view_toolbar", 16, 15, [snap, snap_entities, increase_grid, decrease_grid, specify_grid]),
    ("order.xpm", "order_toolbar", 16, 15, [move_to_top, move_up, move_down, move_to_bottom]),
]


def write_xpm(path, name, rows):
    used = sorted({ch for row in rows for ch in row})
    lines = ["/* XPM */", "static const char* const %s[] = {" % name,
             '"%d %d %d 1",' % (len(rows[0]), len(rows), len(used))]
    lines += ['"%s c %s",' % (ch, PALETTE[ch]) for ch in used]
    lines += ['"%s",' % row for row in rows[:-1]] + ['"%s"};' % rows[-1]]
    with open(path, "w", newline="\n") as out:
        out.write("\n".join(lines) + "\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for file_name, name, width, height, painters in STRIPS:
        rows = [""] * height
        for paint in painters:
            canvas = Canvas(width, height)
            paint(canvas)
            for y in range(height):
                rows[y] += "".join(canvas.pixels[y])
        write_xpm(os.path.join(here, file_name), name, rows)
    icon = Canvas(32, 32)
    program_icon(icon)
    write_xpm(os.path.join(here, "marvane.xpm"), "marvane_icon", ["".join(r) for r in icon.pixels])
    shapes = icon_shapes()
    write_svg(os.path.join(here, "marvane.svg"), shapes)
    os.makedirs(os.path.join(here, "icons"), exist_ok=True)
    for size in ICON_SIZES:
        write_png(os.path.join(here, "icons", "marvane-%d.png" % size), size, render_icon(shapes, size))


if __name__ == "__main__":
    main()
