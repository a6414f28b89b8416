#!/usr/bin/env python3
"""Draws the kind icons and the sample textures, and writes the example levels.

Everything here is made from scratch by this script; run it from any folder to rebuild data/.
"""
import math
import os
import random
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write_bmp(path, width, height, pixel):
    """24-bit uncompressed BMP; pixel(x, y) gives (r, g, b) with y counted from the top."""
    stride = (width * 3 + 3) & ~3
    rows = bytearray()
    for y in range(height - 1, -1, -1):  # BMP rows run bottom-up
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += b"\0" * (stride - len(row))
        rows += row
    header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + rows)


def write_png(path, width, height, pixel):
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw += bytes(pixel(x, y))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


# Icons: 24 by 24, a light background with the kind drawn in its default colour (darkened for contrast).
def icon(draw):
    def pixel(x, y):
        c = draw(x + 0.5, y + 0.5)
        return c if c else (236, 236, 236)
    return pixel


def near_segment(px, py, ax, ay, bx, by, d):
    vx, vy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy)))
    return math.hypot(px - ax - t * vx, py - ay - t * vy) <= d


def polygon_icon(x, y):
    pts = [(3, 20), (9, 4), (21, 8), (19, 21)]
    inside = False
    for i in range(len(pts)):
        (ax, ay), (bx, by) = pts[i], pts[(i + 1) % len(pts)]
        if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
            inside = not inside
    if any(near_segment(x, y, *pts[i], *pts[(i + 1) % 4], 0.8) for i in range(4)):
        return (90, 90, 90)
    return (178, 178, 178) if inside else None


def road_icon(x, y):
    # A bend drawn as a thick arc with a dashed centre line.
    r = math.hypot(x - 24, y - 24)
    if abs(r - 14) <= 5:
        if abs(r - 14) <= 0.7 and int(math.degrees(math.atan2(24 - y, 24 - x)) / 12) % 2 == 0:
            return (255, 255, 255)
        return (230, 110, 50)
    return None


def tree_icon(x, y):
    r = math.hypot(x - 12, y - 12)
    if abs(r - 8.5) <= 1.2:
        return (200, 0, 0)
    return (0, 150, 0) if r < 7.3 else None


def sign_icon(x, y):
    if near_segment(x, y, 12, 22, 12, 9, 1.0):
        return (110, 110, 0)
    if abs(x - 12) + abs(y - 8) <= 6:
        return (230, 210, 0)
    return None


def building_icon(x, y):
    inside = 4 <= x <= 20 and 5 <= y <= 20
    edge = inside and (x < 6 or x > 18 or y < 7 or y > 18)
    return (0, 150, 160) if edge else ((170, 235, 240) if inside else None)


def make_icons():
    folder = os.path.join(HERE, "icons")
    os.makedirs(folder, exist_ok=True)
    for name, draw in [("KVPolygon", polygon_icon), ("Road", road_icon), ("Tree", tree_icon),
                       ("Sign", sign_icon), ("Building", building_icon)]:
        write_bmp(os.path.join(folder, name + ".bmp"), 24, 24, icon(draw))


def make_textures():
    folder = os.path.join(HERE, "textures")
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(1)

    def brick(x, y):
        row = y // 16
        offset = 16 if row % 2 else 0
        mortar = y % 16 < 2 or (x + offset) % 32 < 2
        if mortar:
            return (200, 196, 186)
        n = rng.randint(-12, 12)
        return (150 + n, 60 + n // 2, 40 + n // 3)
    write_bmp(os.path.join(folder, "brick.bmp"), 64, 64, brick)

    def grass(x, y):
        n = rng.randint(-25, 25)
        return (60 + n // 2, 140 + n, 50 + n // 3)
    write_png(os.path.join(folder, "grass.png"), 64, 64, grass)

    def asphalt(x, y):
        n = rng.randint(-14, 14)
        return (70 + n, 70 + n, 74 + n)
    write_png(os.path.join(folder, "asphalt.png"), 64, 64, asphalt)

    def water(x, y):
        w = math.sin((x + 2 * math.sin(y / 5.0)) / 4.0) * 18
        return (30, int(90 + w), int(170 + w))
    write_png(os.path.join(folder, "water.png"), 64, 64, water)


# Example levels, in exactly the bytes the editor writes.
def line(kind, colour, points, texture=None, width=None):
    words = [kind] + ["%i" % int(c * 255.0) for c in colour]
    words += [texture[0], "%f" % texture[1]] if texture else ["null", "1.0"]
    words.append("%i" % len(points))
    for x, y in points:
        words += ["%f" % x, "%f" % y]
    if width is not None:
        words.append("%f" % width)
    return " ".join(words) + "\r\n"


def write_level(name, lines):
    folder = os.path.join(HERE, "levels")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write("".join(lines).encode("ascii"))


def make_levels():
    grey, road, tree, sign, cyan = (0.7, 0.7, 0.7), (1.0, 0.5, 0.25), (1.0, 0.0, 0.0), (1.0, 1.0, 0.0), (0.0, 1.0, 1.0)
    # Bottom of the drawing order first: the ground, then roads, then what stands on them.
    write_level("town.kv", [
        line("KVPolygon", grey, [(-400, -300), (400, -300), (400, 300), (-400, 300)], ("grass.png", 2.0)),
        line("KVPolygon", (0.2, 0.4, 0.8), [(150, 120), (300, 140), (320, 260), (180, 250)], ("water.png", 1.0)),
        line("Road", road, [(-375, -200), (-200, -200), (-100, -100), (0, -100),
                            (100, -100), (200, 0), (200, 150)], ("asphalt.png", 1.0), 40.0),
        line("Road", road, [(-300, 250), (-300, 100), (-150, 50), (-50, 50)], None, 25.0),
        line("Building", cyan, [(-350, -50), (-250, 50)]),
        line("Building", cyan, [(20, 20), (120, 90)]),
        line("Building", (0.8, 0.8, 0.8), [(-120, -280), (-20, -230)], ("brick.bmp", 1.0)),
        line("Sign", sign, [(-210, -170), (-210, -140)]),
        line("Sign", sign, [(220, 10), (250, 10)]),
        line("Tree", tree, [(-60, 150), (-45, 150)]),
        line("Tree", tree, [(-20, 190), (-12, 190)]),
        line("Tree", (0.0, 0.6, 0.1), [(300, -200), (300, -175)]),
    ])
    write_level("crossroads.kv", [
        line("KVPolygon", (0.3, 0.5, 0.3), [(-300, -300), (300, -300), (300, 300), (-300, 300)]),
        line("Road", road, [(-300, 0), (-100, 0), (100, 0), (300, 0)], None, 30.0),
        line("Road", road, [(0, -300), (0, -100), (0, 100), (0, 300)], None, 30.0),
        line("Sign", sign, [(25, 25), (25, 45)]),
        line("Tree", tree, [(-100, 100), (-80, 100)]),
        line("Building", cyan, [(60, 60), (200, 180)]),
    ])
    # A road that winds through many segments, for looking at the strip and its joints.
    points = [(-450 + 15 * i, 120 * math.sin(i / 4.0)) for i in range(61)]
    write_level("serpentine.kv", [line("Road", road, points, None, 20.0)])
    write_level("empty.kv", [])


if __name__ == "__main__":
    make_icons()
    make_textures()
    make_levels()
