#!/usr/bin/env python3
"""The cost of a start with a textures folder full of large images.

Writes COUNT art-sized PNG images (noisy RGB, about as compressible as painted textures) into the
textures folder of a temporary working directory, then times `marvane-level normalize` of a level
that uses none of them, run from that directory as the editor would be. Prints the wall time and
the peak resident memory of each run, and the median. The images are drawn by a child process, so
that this one stays smaller than the program it measures (a child's peak memory counts what it
inherited before it started the program).

    bench/texture_start.py build/test/cli/marvane-level [--count 41] [--size 1280x1024] [--runs 5]
"""
import argparse
import os
import random
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zlib


def write_png(path, width, height, rng):
    # 16 levels of noise around a per-image colour: painted detail compresses about this well.
    base = [rng.randrange(40, 200) for _ in range(3)]
    tables = [bytes(base[c] + (v & 15) for v in range(256)) for c in range(3)]
    raw = bytearray()
    for _ in range(height):
        noise = rng.randbytes(width * 3)
        row = bytearray(noise.translate(tables[0]))
        row[1::3] = noise[1::3].translate(tables[1])
        row[2::3] = noise[2::3].translate(tables[2])
        raw.append(0)
        raw += row

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 6)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("tool", help="the marvane-level program")
    parser.add_argument("--count", type=int, default=41)
    parser.add_argument("--size", default="1280x1024")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--draw-into", help=argparse.SUPPRESS)
    args = parser.parse_args()
    width, height = (int(v) for v in args.size.split("x"))
    if args.draw_into:
        rng = random.Random(7)
        for i in range(args.count):
            write_png(os.path.join(args.draw_into, f"art{i:02}.png"), width, height, rng)
        return
    tool = os.path.abspath(args.tool)

    with tempfile.TemporaryDirectory(prefix="marvane-textures-") as work:
        folder = os.path.join(work, "textures")
        os.mkdir(folder)
        subprocess.run([sys.executable, __file__, tool, "--count", str(args.count), "--size", args.size,
                        "--draw-into", folder], check=True)
        size = sum(os.path.getsize(os.path.join(folder, name)) for name in os.listdir(folder))
        level = os.path.join(work, "plain.kv")
        with open(level, "w", newline="") as f:
            f.write("Tree 255 0 0 null 1.0 2 20.000000 30.000000 25.000000 30.000000\r\n"
                    "Road 255 127 63 null 1.0 4 0 0 50 0 100 50 100 100 25\r\n")
        print(f"{args.count} PNG images of {width}x{height} ({size / 1e6:.0f} MB) in textures/")

        times, peaks = [], []
        for _ in range(args.runs):
            start = time.perf_counter()
            child = subprocess.Popen([tool, "normalize", level], cwd=work, stdout=subprocess.DEVNULL)
            _, status, usage = os.wait4(child.pid, 0)
            elapsed = time.perf_counter() - start
            if status != 0:
                raise SystemExit(f"{tool} failed with status {status}")
            times.append(elapsed)
            peaks.append(usage.ru_maxrss / 1024)
            print(f"  {elapsed:.3f} s, peak {peaks[-1]:.0f} MB")
        print(f"median {statistics.median(times):.3f} s, peak {statistics.median(peaks):.0f} MB")


if __name__ == "__main__":
    main()
